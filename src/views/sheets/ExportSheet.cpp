/*
 * Builds the export dialog once and then keeps its widgets in step with an ExportSheetState, which
 * holds the data and does the work. User input goes from a widget's signal to a setter or action
 * of the state, its options or its destinations; the state's changed() leads back to refresh(),
 * which rereads everything. Fixed rows are only shown, hidden or refilled, while the card lines
 * and the results are rebuilt when their content differs from what was last shown. The state has
 * to exist before the sections are built, and all the sections before the first refresh().
 */
#include "views/sheets/ExportSheet.h"

#include "views/common/FileManagerCommand.h"
#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/sheets/NumberStepper.h"
#include "views/sheets/SheetForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using Destination = ExportSheetState::Destination;

// A count row: the label at the leading edge, the number at the trailing edge, both in one
// colour and weight.
QWidget* countRow(const QString& text, QLabel*& value, const QString& colorName = {}, bool semibold = false)
{
    // The row starts without a parent; the section layout it is added to gives it one and with it
    // an owner.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = SheetStyle::label(text, colorName);
    // Handed back through the reference parameter, so the caller can set the number now or on a
    // later refresh. The label belongs to the row and is destroyed with it.
    value = SheetStyle::label({}, colorName);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (semibold) {
        // Both labels get the same font object, so the number can't differ from its text in size
        // or weight.
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        value->setFont(font);
    }
    layout->addWidget(label, 1);
    layout->addWidget(value);
    return row;
}

} // namespace

ExportSheet::ExportSheet(QList<SamplePtr> samples, SampleLibraryPtr library, CollectionType collectionType,
                         ExportManager& exportManager, PresentedBinding isPresented, QWidget* parent,
                         std::optional<SheetDialogs> dialogs)
    : SheetDialog(parent)
{
    setObjectName(QStringLiteral("exportSheet"));
    // Created before any section, because the build methods read button texts, destinations and
    // options from it. Without dialogs from the caller, the standard ones are made for this sheet.
    state_ = new ExportSheetState(std::move(samples), std::move(library), std::move(collectionType), exportManager,
                                  closingBinding(std::move(isPresented)),
                                  dialogs ? *dialogs : SheetDialogs::standard(this), this);
    setWindowTitle(QStringLiteral("Export Samples"));
    setMinimumSize(450, 500);
    resize(480, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = SheetStyle::titleLabel(this);
    title->setText(QStringLiteral("Export Samples"));
    layout->addWidget(title);

    // Sections appear in the order they are added. Progress, results and error are created here as
    // well, but refresh() hides each of them while it has nothing to show.
    auto* form = new SheetForm(this);
    buildSelectedSamples(form->addSection(QStringLiteral("Selected Samples")));
    buildDestination(form->addSection(QStringLiteral("Destination")));
    buildOptions(form->addSection(QStringLiteral("Options")));

    progressSection_ = form->addSection(QStringLiteral("Progress"));
    progressStatus_ = new QLabel;
    progressStatus_->setObjectName(QStringLiteral("progressStatus"));
    progressBar_ = new QProgressBar;
    // A thousand steps let the bar move in tenths of a percent; refresh() scales the 0 to 1
    // progress to this range.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressSample_ = SheetStyle::label({}, QStringLiteral("secondary"), true);
    progressSample_->setObjectName(QStringLiteral("progressSample"));
    progressSample_->setWordWrap(false);
    // An explicit minimum width overrides the label's size hint, so a long sample name can't force
    // the sheet wider. refresh() shortens the text to the width that is there.
    progressSample_->setMinimumWidth(1);
    progressSection_->rows()->addWidget(progressStatus_);
    progressSection_->rows()->addWidget(progressBar_);
    progressSection_->rows()->addWidget(progressSample_);

    resultsSection_ = form->addSection(QStringLiteral("Results"));

    errorSection_ = form->addSection();
    auto* errorRow = new QWidget;
    auto* errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    auto* errorIcon = new IconView(QStringLiteral("exclamationmark.triangle"), errorRow);
    errorIcon->setColor(colorFromName(QStringLiteral("red")));
    errorIcon->setFixedSize(16, 16);
    errorText_ = SheetStyle::label({}, QStringLiteral("red"));
    errorText_->setObjectName(QStringLiteral("exportError"));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(errorText_, 1);
    errorSection_->rows()->addWidget(errorRow);
    layout->addWidget(form, 1);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 12);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // In a QDialog an auto-default button takes over the Enter key while it has focus. Turning
    // that off here and on the sheet's other plain buttons leaves Enter to the confirm button.
    cancelButton_->setAutoDefault(false);
    confirmButton_ = new QPushButton(this);
    confirmButton_->setObjectName(QStringLiteral("confirmButton"));
    confirmButton_->setDefault(true);
    toolbar->addWidget(cancelButton_);
    toolbar->addStretch(1);
    toolbar->addWidget(confirmButton_);
    layout->addLayout(toolbar);
    connect(cancelButton_, &QPushButton::clicked, state_, &ExportSheetState::dismiss);
    // One button plays two parts. The test is the same one refresh() uses for the "Done" caption,
    // so caption and action agree: without a result a click starts the export, with one it closes
    // the sheet.
    connect(confirmButton_, &QPushButton::clicked, this, [this] {
        if (state_->exportResult())
            state_->dismiss();
        else
            state_->startExport();
    });

    // Connected only after every widget exists, since refresh() touches them all. Qt calls the
    // slots in the order of connection, so the widgets are up to date before runningWorkChanged
    // goes out.
    connect(state_, &ExportSheetState::changed, this, &ExportSheet::refresh);
    connect(state_, &ExportSheetState::changed, this, &SheetDialog::runningWorkChanged);
    // changed() reports later changes only, so the starting state has to be drawn by hand.
    refresh();
}

void ExportSheet::buildSelectedSamples(SheetSection* section)
{
    section->rows()->addWidget(countRow(QStringLiteral("Valid"), validCount_));
    section->rows()->addWidget(countRow(QStringLiteral("Needs Conversion"), conversionCount_));
    // The row itself is kept as well as its number, because refreshCounts() hides the whole row
    // when the count is zero.
    cannotExportRow_ = countRow(QStringLiteral("Cannot Export"), cannotExportCount_, QStringLiteral("red"));
    section->rows()->addWidget(cannotExportRow_);
    section->addDivider();
    section->rows()->addWidget(countRow(QStringLiteral("Will Export"), willExportCount_, {}, true));
    // Names can be set only now: the label pointers are filled in by the countRow() calls above.
    validCount_->setObjectName(QStringLiteral("validCount"));
    conversionCount_->setObjectName(QStringLiteral("conversionCount"));
    cannotExportCount_->setObjectName(QStringLiteral("cannotExportCount"));
    willExportCount_->setObjectName(QStringLiteral("willExportCount"));
}

void ExportSheet::buildDestination(SheetSection* section)
{
    // The text is read once and refresh() doesn't update it. The button and the card row below
    // share one place: refreshCard() shows the button without a card and the row with one.
    selectCardButton_ = new QPushButton(state_->cardButtonText());
    selectCardButton_->setObjectName(QStringLiteral("selectCardButton"));
    selectCardButton_->setAutoDefault(false);
    section->rows()->addWidget(selectCardButton_, 0, Qt::AlignLeft);

    cardRow_ = new QWidget;
    auto* cardLayout = new QHBoxLayout(cardRow_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto* cardIcon = new IconView(QStringLiteral("sdcard.fill"), cardRow_);
    cardIcon->setColor(colorFromName(QStringLiteral("blue")));
    cardIcon->setFixedSize(16, 16);
    cardName_ = new QLabel;
    cardName_->setObjectName(QStringLiteral("cardName"));
    auto* changeButton = new QPushButton(QStringLiteral("Change"));
    changeButton->setObjectName(QStringLiteral("changeCardButton"));
    changeButton->setAutoDefault(false);
    cardLayout->addWidget(cardIcon);
    cardLayout->addWidget(cardName_, 1);
    cardLayout->addWidget(changeButton);
    section->rows()->addWidget(cardRow_);
    connect(selectCardButton_, &QPushButton::clicked, state_, &ExportSheetState::chooseSDCard);
    connect(changeButton, &QPushButton::clicked, state_, &ExportSheetState::chooseSDCard);

    // A container of its own, so refreshCard() can empty and refill the lines without touching the
    // other rows of the section.
    cardLines_ = new QWidget;
    cardLines_->setObjectName(QStringLiteral("cardLines"));
    auto* linesLayout = new QVBoxLayout(cardLines_);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(2);
    section->rows()->addWidget(cardLines_);

    destinationPicker_ = new QComboBox;
    destinationPicker_->setObjectName(QStringLiteral("destinationPicker"));
    ExportDestinationState* destinations = &state_->destinations();
    // Filled once, which is enough because the collection type doesn't change after construction.
    // The enum value travels as item data, so the lookup doesn't depend on an item's position or
    // text.
    for (Destination destination : destinations->availableDestinations())
        destinationPicker_->addItem(ExportDestinationState::toString(destination), int(destination));
    // Caption and picker sit in one widget so that they can be hidden together.
    pickerRow_ = new QWidget;
    auto* pickerLayout = new QHBoxLayout(pickerRow_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(new QLabel(QStringLiteral("Export To")));
    pickerLayout->addWidget(destinationPicker_, 1);
    section->rows()->addWidget(pickerRow_);
    // Connected after the items are added: the first addItem() on an empty combo box selects index
    // 0 and emits this signal, which would overwrite the stored destination before the user chose
    // anything.
    connect(destinationPicker_, &QComboBox::currentIndexChanged, this, [this, destinations](int index) {
        // Index -1 means no selection. Its item data would convert to 0, which is
        // Destination::folder, so without this test a cleared picker would select the folder.
        if (index >= 0)
            destinations->setDestination(Destination(destinationPicker_->itemData(index).toInt()));
    });

    // The steppers take their upper limits from the constants that the setters clamp to, so the
    // range offered and the range accepted stay the same.
    projectStepper_ = new NumberStepper(1, ExportDestinationState::maxProjectNumber);
    projectStepper_->setObjectName(QStringLiteral("projectStepper"));
    bankStepper_ = new NumberStepper(1, ExportDestinationState::maxBankNumber);
    bankStepper_->setObjectName(QStringLiteral("bankStepper"));
    section->rows()->addWidget(projectStepper_);
    section->rows()->addWidget(bankStepper_);
    connect(projectStepper_, &NumberStepper::stepped, destinations, &ExportDestinationState::setProjectNumber);
    connect(bankStepper_, &NumberStepper::stepped, destinations, &ExportDestinationState::setBankNumber);
}

void ExportSheet::buildOptions(SheetSection* section)
{
    convertToggle_ = new QCheckBox(QStringLiteral("Convert incompatible files"));
    // Has no text yet: the label depends on the state and may be absent, so refresh() sets both
    // text and visibility.
    truncateToggle_ = new QCheckBox;
    truncateToggle_->setObjectName(QStringLiteral("truncateToggle"));
    filenameToggle_ = new QCheckBox(state_->filenameLabel());
    overwriteToggle_ = new QCheckBox(QStringLiteral("Overwrite existing files"));
    // The left margin indents this toggle under the conversion toggle, marking it as a detail of
    // that choice.
    auto* truncateRow = new QHBoxLayout;
    truncateRow->setContentsMargins(20, 0, 0, 0);
    truncateRow->addWidget(truncateToggle_);
    section->rows()->addWidget(convertToggle_);
    section->rows()->addLayout(truncateRow);
    section->rows()->addWidget(filenameToggle_);
    section->rows()->addWidget(overwriteToggle_);
    SheetOptions* choices = &state_->options();
    connect(convertToggle_, &QCheckBox::toggled, choices, &SheetOptions::setConvertIfNeeded);
    connect(truncateToggle_, &QCheckBox::toggled, choices, &SheetOptions::setTruncateLongSamples);
    // This one goes to the sheet state, while the other three toggles write to the shared options
    // object.
    connect(filenameToggle_, &QCheckBox::toggled, state_, &ExportSheetState::setUseModuleFilenaming);
    connect(overwriteToggle_, &QCheckBox::toggled, choices, &SheetOptions::setOverwriteExisting);
}

void ExportSheet::refresh()
{
    refreshCounts();
    refreshCard();

    // setChecked() emits toggled() when the value changes. The blockers keep a redraw from being
    // sent back to the setters as if the user had clicked, and they hold until the end of this
    // method.
    const QSignalBlocker a(convertToggle_), b(truncateToggle_), c(filenameToggle_), d(overwriteToggle_);
    const SheetOptions& choices = state_->options();
    convertToggle_->setChecked(choices.convertIfNeeded());
    // No label means the option doesn't apply, so the toggle is hidden. Its check mark still
    // follows the stored option and is right when the toggle comes back.
    const auto truncate = state_->truncateLabel();
    truncateToggle_->setVisible(truncate.has_value());
    truncateToggle_->setText(truncate.value_or(QString()));
    truncateToggle_->setChecked(choices.truncateLongSamples());
    filenameToggle_->setChecked(state_->useModuleFilenaming());
    overwriteToggle_->setChecked(choices.overwriteExisting());

    const bool exporting = state_->isExporting();
    progressSection_->setVisible(exporting);
    if (exporting) {
        progressStatus_->setText(state_->exportStatus());
        // The clamp keeps stray values inside the bar's range: 0.4567 becomes 457, and 1.2 becomes
        // 1000.
        progressBar_->setValue(int(std::lround(std::clamp(state_->exportProgress(), 0.0, 1.0) * 1000)));
        // Cutting in the middle keeps both the start and the end of the name readable. The floor
        // of 40 pixels matters while the label has not been laid out yet and its width may be
        // close to nothing.
        progressSample_->setText(progressSample_->fontMetrics().elidedText(
            state_->currentSample(), Qt::ElideMiddle, std::max(40, progressSample_->width())));
    }
    refreshResults();
    errorSection_->setVisible(state_->exportError().has_value());
    errorText_->setText(state_->exportError().value_or(QString()));

    cancelButton_->setEnabled(state_->isCancelEnabled());
    const bool done = state_->exportResult().has_value();
    confirmButton_->setText(done ? QStringLiteral("Done") : QStringLiteral("Export"));
    // With a result the button only closes the sheet, so it is enabled even when nothing could be
    // exported any more.
    confirmButton_->setEnabled(done || state_->canExport());
}

void ExportSheet::refreshCounts()
{
    validCount_->setText(QString::number(state_->validSamples().size()));
    conversionCount_->setText(QString::number(state_->samplesNeedingConversion().size()));
    const auto unexportable = state_->unexportableSamples().size();
    cannotExportRow_->setVisible(unexportable > 0);
    cannotExportCount_->setText(QString::number(unexportable));
    // The state decides this number; it is not added up from the rows above.
    willExportCount_->setText(QString::number(state_->exportableSamples().size()));
}

void ExportSheet::refreshCard()
{
    const bool hasCard = state_->sdCardURL().has_value();
    selectCardButton_->setVisible(!hasCard);
    cardRow_->setVisible(hasCard);
    cardName_->setText(state_->cardName());

    // Both lists stay empty without a validation, so losing the validation also clears lines shown
    // earlier.
    QStringList info;
    QStringList issues;
    if (const auto& validation = state_->sdCardValidation()) {
        info = validation->info;
        issues = validation->issues;
    }
    // changed() also arrives for reasons unrelated to the card, such as export progress. Comparing
    // with the lists last shown avoids deleting and recreating the labels each time.
    if (info != shownCardInfo_ || issues != shownCardIssues_) {
        shownCardInfo_ = info;
        shownCardIssues_ = issues;
        auto* layout = cardLines_->layout();
        // takeAt() removes an item and hands over its ownership, but leaves the widget alive under
        // its parent. The widget is deleted first because it can be reached only through the item.
        // The remaining items move up, so index 0 is right until null ends the loop.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& line : info)
            layout->addWidget(SheetStyle::label(line, QStringLiteral("secondary"), true));
        for (const QString& issue : issues)
            layout->addWidget(SheetStyle::iconLine(QStringLiteral("exclamationmark.triangle"),
                                                   QStringLiteral("orange"), issue, QStringLiteral("orange"), true));
    }
    // Hidden when empty, so the container takes no room or spacing in the section.
    cardLines_->setVisible(!info.isEmpty() || !issues.isEmpty());

    const ExportDestinationState& destinations = state_->destinations();
    pickerRow_->setVisible(destinations.showsDestinationPicker());
    {
        // Showing the stored destination must not count as a choice by the user. findData() gives
        // -1 for a destination that isn't offered, which leaves the picker without a selection.
        const QSignalBlocker blocker(destinationPicker_);
        destinationPicker_->setCurrentIndex(destinationPicker_->findData(int(destinations.destination())));
    }
    // The destination has one value at a time, so at most one of the two steppers is visible. Both
    // are still updated, and a number chosen earlier is there when its stepper returns.
    projectStepper_->setVisible(destinations.showsProjectStepper());
    projectStepper_->setValue(destinations.projectNumber(), destinations.projectLabel());
    bankStepper_->setVisible(destinations.showsBankStepper());
    bankStepper_->setValue(destinations.bankNumber(), destinations.bankLabel());
}

void ExportSheet::refreshResults()
{
    const auto& result = state_->exportResult();
    resultsSection_->setVisible(result.has_value());
    // A flat list of everything the section displays, used to detect changes. It is empty without
    // a result and has at least four entries with one, so even a result of all zeros differs from
    // none.
    QStringList signature;
    const QStringList skippedLines = state_->skippedLines();
    const QStringList failedLines = state_->failedLines();
    if (result)
        signature << QString::number(result->exported.size()) << QString::number(result->convertedCount())
                  << QString::number(result->skipped.size()) << QString::number(result->failed.size())
                  << skippedLines << failedLines;
    // Equal content keeps the existing rows, and with them the reveal button and its focus.
    if (signature == shownResults_)
        return;
    // Stored and cleared before the test for a result, so that a result which goes away also takes
    // its rows with it.
    shownResults_ = signature;
    resultsSection_->clearRows();
    if (!result)
        return;
    // Reused for each count row: countRow() points it at the newest number label, so the text has
    // to be set before the next call.
    QLabel* value = nullptr;
    resultsSection_->rows()->addWidget(countRow(QStringLiteral("Exported"), value, QStringLiteral("green")));
    value->setText(QString::number(result->exported.size()));
    // Zero conversions are left out, whereas the exported count is shown even when it is zero.
    if (const int converted = result->convertedCount(); converted > 0)
        resultsSection_->rows()->addWidget(
            SheetStyle::label(QString::number(converted) + QStringLiteral(" were converted"),
                              QStringLiteral("secondary"), true));
    const auto addLines = [this](const QStringList& lines, const QString& colorName) {
        for (const QString& text : lines)
            resultsSection_->rows()->addWidget(SheetStyle::detailLine(text, colorName));
    };
    // A group appears only if it has entries: its count row first, then the lines prepared by the
    // state.
    if (!result->skipped.isEmpty()) {
        resultsSection_->rows()->addWidget(countRow(QStringLiteral("Skipped"), value, QStringLiteral("orange")));
        value->setText(QString::number(result->skipped.size()));
        addLines(skippedLines, QStringLiteral("secondary"));
    }
    if (!result->failed.isEmpty()) {
        resultsSection_->rows()->addWidget(countRow(QStringLiteral("Failed"), value, QStringLiteral("red")));
        value->setText(QString::number(result->failed.size()));
        addLines(failedLines, QStringLiteral("red"));
    }
    auto* reveal = new QPushButton(showInFileManagerTitle);
    reveal->setObjectName(QStringLiteral("revealButton"));
    reveal->setAutoDefault(false);
    // The button is made anew with each rebuild. Qt drops the connection when the button is
    // destroyed, so repeated rebuilds don't pile up calls.
    connect(reveal, &QPushButton::clicked, state_, &ExportSheetState::revealInFinder);
    resultsSection_->rows()->addWidget(reveal, 0, Qt::AlignLeft);
}
