/*
 * Builds a folder's header, figures and location once, then keeps the figures current. They come
 * from the library's own counts when the folder is a node of its tree, and from apart_ otherwise.
 * isInTree makes that choice and caches it, follow keeps the cache and apart_ up to date as the
 * library changes, and refresh writes the numbers into the rows.
 */
#include "views/inspector/library/FolderInspector.h"

#include "library/services/LibraryTree.h"
#include "model/rules/SquidSalmpleRules.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/library/SquidBankInfoEditor.h"

#include <QLabel>
#include <QVBoxLayout>

bool FolderInspector::isBankFolder(const FileSystemItem& folder)
{
    return SquidSalmpleSpec::bankNumber(folder.name()).has_value();
}

FolderInspector::FolderInspector(FileSystemItemPtr folder, SampleLibraryPtr library, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)), library_(std::move(library))
{
    // Decided once, from the name at construction: both the subtitle and the presence of the bank
    // editor rest on it.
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

    // Without a library nothing is followed, and the figures stay as the refresh below counts them
    // through apart_.
    if (library_) {
        connect(library_.get(), &SampleLibrary::changed, this, &FolderInspector::follow);
        // A new tree or list, which isInTree tells by the tree's revision.
        for (auto signal : {&SampleLibrary::samplesChanged, &SampleLibrary::rootItemsChanged})
            connect(library_.get(), signal, this, &FolderInspector::refresh);
    }
    refresh();
}

void FolderInspector::follow(const LibraryChanges& changes)
{
    // This has to come before isInTree is asked below, which would otherwise repeat its cached
    // answer if the tree's revision had not moved.
    if (!changes.nodes.isEmpty()) {
        // Folders got other children: the folder may have left the tree, or joined it again.
        inTree_.reset();
        apart_.forgetFolders();
    } else if (!(changes.sampleFields() & LibraryChanges::Field::validation)) {
        return; // its figures count verdicts alone
    }
    // A folder in the tree is counted by the library, so apart_ needs no word of the change.
    // library_ is not null here, as follow is only connected when there is one.
    if (!isInTree()) {
        const QList<SamplePtr>& samples = library_->samples();
        // A batch may mix kinds of change, so each row is tested for a changed verdict by itself.
        // The row is an index into the library's samples.
        for (const LibraryChanges::SampleChange& change : changes.samples)
            if (change.fields & LibraryChanges::Field::validation)
                apart_.sampleChanged(*samples.at(change.row), -1);
    }
    refresh();
}

bool FolderInspector::isInTree()
{
    if (!library_)
        return false;
    // The lookup is repeated only when no answer is kept or the tree has a new revision, which
    // makes the call cheap for every batch.
    if (!inTree_ || treeRevision_ != library_->treeRevision()) {
        treeRevision_ = library_->treeRevision();
        // Compares the node itself, not just its id: a copy of the folder with the same id is
        // found as another node and so counts as outside the tree.
        inTree_ = LibraryTree::folderAt(folder_->id(), library_->rootItems()) == folder_;
    }
    return *inTree_;
}

void FolderInspector::refresh()
{
    // The two sources give the same kind of figures, so the rows need not know which one was used.
    const FolderContents contents =
        isInTree() ? library_->counts().ofFolder(*folder_).contents : apart_.ofFolder(*folder_).contents;
    samples_->setValue(QString::number(contents.samples));
    valid_->setValue(QString::number(contents.valid));
    needsConversion_->setValue(QString::number(contents.needsConversion));
}
