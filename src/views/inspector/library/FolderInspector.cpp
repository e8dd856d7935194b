#include "views/inspector/library/FolderInspector.h"

#include "model/rules/SquidSalmpleRules.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/blocks/CoalescedRefresh.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/library/SquidBankInfoEditor.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// While samples under the folder are being analysed its counts are not cached and each
// reading walks the folder: at most this often.
constexpr int recountMilliseconds = 100;

void forEachSample(const FileSystemItem& item, const std::function<void(Sample*)>& visit)
{
    if (item.sample())
        visit(item.sample().get());
    if (item.children())
        for (const FileSystemItemPtr& child : *item.children())
            forEachSample(*child, visit);
}

} // namespace

bool FolderInspector::isBankFolder(const FileSystemItem& folder)
{
    return SquidSalmpleSpec::bankNumber(folder.name()).has_value();
}

FolderInspector::FolderInspector(FileSystemItemPtr folder, SampleLibraryPtr library, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)), library_(std::move(library))
{
    const bool bank = isBankFolder(*folder_);
    header_ = new InspectorHeader(QStringLiteral("folder.fill"), colorFromName(QStringLiteral("blue")),
                                  folder_->name(),
                                  bank ? QStringLiteral("Squid Salmple Bank") : QStringLiteral("Folder"), this);

    auto* contents = new InspectorSection(QStringLiteral("Contents"), this);
    contents->setObjectName(QStringLiteral("contents"));
    samples_ = new StatRow(QStringLiteral("Samples"), {}, std::nullopt, contents);
    valid_ = new StatRow(QStringLiteral("Valid"), {}, colorFromName(QStringLiteral("green")), contents);
    needsConversion_ =
        new StatRow(QStringLiteral("Needs Conversion"), {}, colorFromName(QStringLiteral("orange")), contents);
    for (StatRow* row : {samples_, valid_, needsConversion_})
        contents->addRow(row);

    InspectorSection* location = makeLocationSection(folder_->url(), &location_, this);

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(header_);
    layout->addWidget(makeDivider(this));
    if (bank) {
        bankEditor_ = new SquidBankInfoEditor(
            folder_->url(), library_ ? std::optional<QString>(library_->url()) : std::nullopt, this);
        layout->addWidget(bankEditor_);
        layout->addWidget(makeDivider(this));
    }
    layout->addWidget(contents);
    layout->addWidget(location);
    layout->addStretch(1);

    refresh_ = new CoalescedRefresh([this] { refresh(); }, recountMilliseconds, this);
    FileSystemItemNotifier* observed = folder_->notifier();
    for (auto signal : {&FileSystemItemNotifier::cachedSampleCountChanged, &FileSystemItemNotifier::cachedValidCountChanged,
                        &FileSystemItemNotifier::cachedNeedsConversionCountChanged})
        connect(observed, signal, refresh_, &CoalescedRefresh::request);
    connect(observed, &FileSystemItemNotifier::childrenChanged, this, [this] {
        watchSamples();
        refresh_->request();
    });
    // The library's batches rather than a connection to each sample under the folder, which
    // cost a large folder's selection milliseconds.
    if (library_)
        connect(library_.get(), &SampleLibrary::changed, this, [this](const LibraryChanges& changes) {
            const QList<SamplePtr>& samples = library_->samples();
            if (std::any_of(changes.samples.begin(), changes.samples.end(),
                            [&](const LibraryChanges::SampleChange& change) {
                                return watches(samples.at(change.row).get());
                            }))
                refresh_->request();
        });
    watchSamples();
    refresh();
}

void FolderInspector::watchSamples()
{
    watched_.clear();
    forEachSample(*folder_, [this](Sample* sample) { watched_.push_back(sample); });
    std::sort(watched_.begin(), watched_.end());
}

bool FolderInspector::watches(const Sample* sample) const
{
    return std::binary_search(watched_.begin(), watched_.end(), sample);
}

void FolderInspector::refresh()
{
    // The node answers from its cache and fills a missing one itself.
    samples_->setValue(QString::number(folder_->sampleCount()));
    valid_->setValue(QString::number(folder_->validSampleCount()));
    needsConversion_->setValue(QString::number(folder_->needsConversionCount()));
}
