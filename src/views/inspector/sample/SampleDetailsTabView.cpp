#include "views/inspector/sample/SampleDetailsTabView.h"

#include "views/icons/ColorNames.h"
#include "views/icons/TextStyle.h"
#include "views/inspector/blocks/CoalescedRefresh.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/inspector/sample/SampleDetails.h"

#include <QLabel>
#include <QVBoxLayout>

ThroughZeroWarningRow::ThroughZeroWarningRow(const QString& message, QWidget* parent) : QWidget(parent)
{
    auto* hint = new QLabel(QStringLiteral("Select region in player to apply fades"), this);
    hint->setObjectName(QStringLiteral("fadeHint"));
    hint->setWordWrap(true);
    setTextStyle(hint, TextStyle::caption2);
    setTextColor(hint, tertiaryColor());
    hint->setContentsMargins(18, 0, 0, 0);

    QVBoxLayout* layout = makeStack(this, 2);
    layout->addWidget(makeSymbolRow(QStringLiteral("exclamationmark.triangle.fill"),
                                    colorFromName(QStringLiteral("yellow")), message, TextStyle::caption, 4,
                                    secondaryColor()));
    layout->addWidget(hint);
}

SampleDetailsTabView::SampleDetailsTabView(SamplePtr sample, LibraryManager*, SampleLibraryPtr,
                                           MetadataStore* store, QWidget* parent)
    : QWidget(parent), sample_(std::move(sample))
{
    status_ = new InspectorSection(QStringLiteral("Status"), this);
    status_->setObjectName(QStringLiteral("status"));
    editor_ = new MetadataEditorView(sample_, store, this);
    measured_ = new QWidget(this);
    makeStack(measured_, 16);
    file_ = new InspectorSection(QStringLiteral("File"), this);
    file_->setObjectName(QStringLiteral("file"));

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(makeDivider(this));
    layout->addWidget(status_);
    layout->addWidget(editor_);
    layout->addWidget(makeDivider(this));
    layout->addWidget(measured_);
    layout->addWidget(file_);
    layout->addStretch(1);

    refresh_ = new CoalescedRefresh([this] { rebuild(); }, 0, this);
    watchSample();
    rebuild();
}

void SampleDetailsTabView::setSample(SamplePtr sample)
{
    if (sample_ == sample)
        return;
    sample_ = std::move(sample);
    editor_->setSample(sample_);
    watchSample();
    rebuild();
}

void SampleDetailsTabView::watchSample()
{
    delete sampleWatch_;
    sampleWatch_ = new QObject(this);
    Sample* observed = sample_.get();
    for (auto signal : {&Sample::validationChanged, &Sample::isAnalyzedChanged, &Sample::sampleRateChanged,
                        &Sample::bitDepthChanged, &Sample::channelCountChanged, &Sample::durationChanged,
                        &Sample::cuePointsChanged, &Sample::pitchAnalysisChanged, &Sample::fileSizeChanged,
                        &Sample::urlChanged})
        connect(observed, signal, sampleWatch_, [this] { refresh_->request(); });
}

void SampleDetailsTabView::rebuild()
{
    const SampleDetails details = SampleDetails::of(*sample_);

    status_->clearRows();
    status_->addRow(makeSymbolRow(details.statusIcon, details.statusColor, details.statusText, TextStyle::body, 6));
    for (const QString& error : details.errors)
        status_->addRow(makeSymbolRow(QStringLiteral("xmark.circle.fill"), colorFromName(QStringLiteral("red")),
                                      error, TextStyle::caption, 4, secondaryColor()));
    for (const QString& warning : details.warnings)
        status_->addRow(new ThroughZeroWarningRow(warning));

    auto fill = [this](InspectorSection*& section, bool shown, const QString& title,
                       const QList<SampleDetails::Row>& rows) {
        delete section;
        section = nullptr;
        if (!shown)
            return;
        section = new InspectorSection(title, measured_);
        for (const auto& [label, value] : rows)
            section->addRow(new StatRow(label, value));
        measured_->layout()->addWidget(section);
    };
    fill(audio_, details.showsAudio, QStringLiteral("Audio"), details.audioRows);
    fill(analysis_, details.showsAnalysis, QStringLiteral("Analysis"), details.analysisRows);
    measured_->setVisible(audio_ || analysis_);

    file_->clearRows();
    if (details.sizeText)
        file_->addRow(new StatRow(QStringLiteral("Size"), *details.sizeText));
    file_->addRow(makeSelectableCaption(details.path));
}
