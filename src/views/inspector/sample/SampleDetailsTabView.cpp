/*
 * Shows one sample's details and keeps them current by comparing a new SampleDetails snapshot with
 * what is on screen. The constructor builds the sections once; rebuild() then fills them,
 * replacing row widgets only where the kind or number of rows differs. It runs directly at
 * construction and on a change of sample, and through CoalescedRefresh when the library reports a
 * change. The metadata editor stands outside this path and is only told when the sample itself is
 * replaced.
 */
#include "views/inspector/sample/SampleDetailsTabView.h"

#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/CoalescedRefresh.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/MeasuredLabel.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/inspector/sample/SampleDetails.h"

#include <QVBoxLayout>

ThroughZeroWarningRow::ThroughZeroWarningRow(const QString& message, QWidget* parent) : QWidget(parent)
{
    auto* hint = new MeasuredLabel(QStringLiteral("Select region in player to apply fades"), this);
    hint->setObjectName(QStringLiteral("fadeHint"));
    hint->setWordWrap(true);
    setTextStyle(hint, TextStyle::caption2);
    setTextColor(hint, tertiaryColor());
    // The left margin sets the hint in from the message row's edge.
    hint->setContentsMargins(18, 0, 0, 0);

    QVBoxLayout* layout = makeStack(this, 2);
    layout->addWidget(makeSymbolRow(QStringLiteral("exclamationmark.triangle.fill"),
                                    colorFromName(QStringLiteral("yellow")), message, TextStyle::caption, 4,
                                    secondaryColor()));
    layout->addWidget(hint);
}

SampleDetailsTabView::SampleDetailsTabView(SamplePtr sample, LibraryManager*, SampleLibraryPtr library,
                                           MetadataStore* store, QWidget* parent)
    : QWidget(parent), sample_(std::move(sample)), library_(std::move(library))
{
    status_ = new InspectorSection(QStringLiteral("Status"), this);
    status_->setObjectName(QStringLiteral("status"));
    editor_ = new MetadataEditorView(sample_, store, this);
    // Audio and Analysis share this container so that both can be taken out of the outer stack
    // with one call when neither has anything to show.
    measured_ = new QWidget(this);
    QVBoxLayout* measuredLayout = makeStack(measured_, 16);
    audio_ = new InspectorSection(QStringLiteral("Audio"), measured_);
    audio_->setObjectName(QStringLiteral("audio"));
    analysis_ = new InspectorSection(QStringLiteral("Analysis"), measured_);
    analysis_->setObjectName(QStringLiteral("analysis"));
    measuredLayout->addWidget(audio_);
    measuredLayout->addWidget(analysis_);
    file_ = new InspectorSection(QStringLiteral("File"), this);
    file_->setObjectName(QStringLiteral("file"));
    size_ = new StatRow(QStringLiteral("Size"), {});
    path_ = makeSelectableCaption({});
    file_->addRow(size_);
    file_->addRow(path_);

    QVBoxLayout* layout = makeStack(this, 16);
    layout->addWidget(makeDivider(this));
    layout->addWidget(status_);
    layout->addWidget(editor_);
    layout->addWidget(makeDivider(this));
    layout->addWidget(measured_);
    layout->addWidget(file_);
    layout->addStretch(1);

    // Must exist before watchSample(), whose handler calls request() and flush() on it.
    refresh_ = new CoalescedRefresh([this] { rebuild(); }, 0, this);
    watchSample();
    rebuild();
}

void SampleDetailsTabView::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    // Compares the pointers, not the sample's id: another object for the same file, or the same
    // sample under another library, still has to be watched and shown anew.
    if (sample_ == sample && library_ == library)
        return;
    sample_ = std::move(sample);
    library_ = std::move(library);
    editor_->setSample(sample_);
    // The watch is set up with the values of library_ and sample_ at the time of the call, so it
    // has to follow both assignments.
    watchSample();
    // Runs at once instead of through refresh_, so no rows of the previous sample remain when
    // setSample() returns.
    rebuild();
}

void SampleDetailsTabView::watchSample()
{
    using Field = LibraryChanges::Field;
    // Location is watched besides validation and analysis because the File section shows the
    // sample's path.
    sampleWatch_.watch(library_, {sample_}, Field::validation | Field::analysis | Field::location, this,
                       [this](const SampleWatch::Heard& heard) {
                           if (heard.changed.isEmpty())
                               return;
                           refresh_->request();
                           // A move shows at once, with the rows and players that read the path
                           // as they draw; the deferred rebuild can come after a frame.
                           if (heard.fields & Field::location)
                               refresh_->flush();
                       });
}

// Takes a full snapshot each time, whichever field changed, and lets the comparisons below decide
// how much of the screen is touched. shown_ is empty on the first call, so the status rows are
// then always built.
void SampleDetailsTabView::rebuild()
{
    const SampleDetails details = SampleDetails::of(*sample_);

    // Rows are made only when their kind or number changes; moving from sample to sample mostly
    // changes values in place.
    const bool sameStatus = shown_ && shown_->statusIcon == details.statusIcon
        && shown_->statusColor == details.statusColor && shown_->statusText == details.statusText
        && shown_->errors == details.errors && shown_->warnings == details.warnings;
    if (!sameStatus) {
        // The status rows are replaced as a whole. One changed warning text is enough, as these
        // rows are not updated in place.
        status_->clearRows();
        status_->addRow(
            makeSymbolRow(details.statusIcon, details.statusColor, details.statusText, TextStyle::body, 6));
        for (const QString& error : details.errors)
            status_->addRow(makeSymbolRow(QStringLiteral("xmark.circle.fill"), colorFromName(QStringLiteral("red")),
                                          error, TextStyle::caption, 4, secondaryColor()));
        // Each warning of the verdict gets the row with the fade hint, whatever its message says.
        for (const QString& warning : details.warnings)
            status_->addRow(new ThroughZeroWarningRow(warning));
    }

    showRows(audio_, details.showsAudio, details.audioRows);
    showRows(analysis_, details.showsAnalysis, details.analysisRows);
    // Set after both sections so that the container is visible exactly when at least one of them
    // is.
    measured_->setVisible(details.showsAudio || details.showsAnalysis);

    // An unknown size clears the value as well as hiding the row, so the previous sample's size
    // does not linger in it.
    size_->setValue(details.sizeText.value_or(QString()));
    size_->setVisible(details.sizeText.has_value());
    path_->setText(details.path);
    // Stored last, since the status comparison above needs the snapshot from the previous call.
    shown_ = details;
}

// Fits a section to a list of rows, reusing the widgets when the labels match in number and order.
// For example, going from 44100 Hz to 48000 Hz with the same labels only sets values, while
// gaining a "Bit Depth" row rebuilds the section.
void SampleDetailsTabView::showRows(InspectorSection* section, bool shown, const QList<SampleDetails::Row>& rows)
{
    section->setVisible(shown);
    // A hidden section keeps its old rows; they are compared and corrected the next time it is
    // shown.
    if (!shown)
        return;
    const QList<QWidget*> existing = section->rowWidgets();
    // The sizes are compared first, and the loop stops as soon as sameLabels is false, so
    // existing[i] is not read past its end.
    bool sameLabels = existing.size() == rows.size();
    // The cast relies on the Audio and Analysis sections being filled here, with StatRow widgets
    // alone. A row of another type added to either would break it.
    for (qsizetype i = 0; sameLabels && i < rows.size(); ++i)
        sameLabels = static_cast<StatRow*>(existing[i])->label() == rows[i].first;
    if (!sameLabels) {
        section->clearRows();
        for (const auto& [label, value] : rows)
            section->addRow(new StatRow(label, value));
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        static_cast<StatRow*>(existing[i])->setValue(rows[i].second);
}
