/*
 * Lays out the copy sheet as three stacked pages (preparation, progress, results) over one row of
 * two buttons whose meaning depends on the phase. What is shown comes from CopyToLibraryState: the
 * build methods make mostly empty widgets once, and refresh fills the page of the current phase
 * each time the state emits changed. Clicks and picks go the other way, into the state, which
 * emits changed again. Because refresh also sets pickers and switches, it blocks their signals
 * meanwhile, or its own writes would come back as gestures. The preview and the results are
 * rebuilt only when their text differs from what was last drawn.
 */
#include "views/sheets/CopyToLibrarySheet.h"

#include "views/common/FileManagerCommand.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/sheets/BusyIndicator.h"
#include "views/sheets/SheetForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A labelled picker row: the label at the leading edge, the picker filling the rest.
QWidget* pickerRow(const QString& text, QComboBox* picker)
{
    // The layout is installed on the row, so both the new label and the picker become children of
    // the row; hiding the row hides them together.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(text));
    layout->addWidget(picker, 1);
    return row;
}

// Fills a picker only when its entries changed, so that an open popup survives the frequent
// redraws of an analysis. Entry 0 is the "no selection" line.
void fillPicker(QComboBox* picker, const QString& none, const QList<std::pair<QString, QString>>& entries,
                const QStringList& icons, const QString& current)
{
    // The leading empty string stands for entry 0. A picker never filled yields an empty list,
    // which differs from this one, so the "no selection" line is added even when there are no
    // entries.
    QStringList wanted{QString()};
    // Text and data are compared together, so either a new name or a new id causes a refill.
    for (const auto& entry : entries)
        wanted << entry.first + QLatin1Char('\n') + entry.second;
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i)
        shown << (i == 0 ? QString() : picker->itemText(i) + QLatin1Char('\n') + picker->itemData(i).toString());
    // clear, addItem and setCurrentIndex would emit currentIndexChanged, and the sheet's handlers
    // would pass those passing selections on to the state, wiping the user's choice.
    const QSignalBlocker blocker(picker);
    if (wanted != shown) {
        picker->clear();
        picker->addItem(none, QString());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The icon list may be shorter than the entries or empty, as it is for folders.
            if (i < icons.size())
                picker->addItem(SymbolIcons::icon(icons[i]), entries[i].first, entries[i].second);
            else
                picker->addItem(entries[i].first, entries[i].second);
        }
    }
    // findData gives -1 when the current value is not among the entries; the max turns that into
    // entry 0.
    const int index = current.isEmpty() ? 0 : picker->findData(current);
    picker->setCurrentIndex(std::max(0, index));
}

} // namespace

CopyToLibrarySheet::CopyToLibrarySheet(QList<SamplePtr> samples, LibraryManager& libraryManager,
                                       PresentedBinding isPresented, SampleLibraryPtr preselectedLibrary,
                                       std::optional<QString> preselectedFolderURL, QWidget* parent,
                                       std::optional<SheetDialogs> dialogs)
    : SheetDialog(parent)
{
    setObjectName(QStringLiteral("copyToLibrarySheet"));
    // The state is a child of the sheet and goes with it. It has to exist before the pages are
    // built, since buildPreparation connects the switches to its options.
    state_ = new CopyToLibraryState(std::move(samples), libraryManager, closingBinding(std::move(isPresented)),
                                    std::move(preselectedLibrary), std::move(preselectedFolderURL),
                                    dialogs ? *dialogs : SheetDialogs::standard(this), this);
    setMinimumSize(450, 400);
    resize(480, 620);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_ = SheetStyle::titleLabel(this);
    layout->addWidget(title_);

    // The order of these pages fixes their indexes 0, 1 and 2, which refresh uses to pick the
    // page.
    phases_ = new QStackedWidget(this);
    phases_->addWidget(buildPreparation());
    phases_->addWidget(buildCopying());
    phases_->addWidget(buildComplete());
    layout->addWidget(phases_, 1);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 12);
    leadingButton_ = new QPushButton(this);
    leadingButton_->setObjectName(QStringLiteral("leadingButton"));
    // An auto-default button takes over Return when it has the focus; this leaves Return with the
    // confirm button.
    leadingButton_->setAutoDefault(false);
    confirmButton_ = new QPushButton(this);
    confirmButton_->setObjectName(QStringLiteral("confirmButton"));
    confirmButton_->setDefault(true);
    toolbar->addWidget(leadingButton_);
    toolbar->addStretch(1);
    toolbar->addWidget(confirmButton_);
    layout->addLayout(toolbar);

    // The phase is read at the moment of the click, so one connection serves both meanings of the
    // button.
    connect(leadingButton_, &QPushButton::clicked, this, [this] {
        if (state_->phase() == CopyToLibraryState::Phase::complete)
            state_->revealInFinder();
        else
            state_->dismiss();
    });
    connect(confirmButton_, &QPushButton::clicked, this, [this] {
        if (state_->phase() == CopyToLibraryState::Phase::complete)
            state_->dismiss();
        else
            state_->copy();
    });
    connect(state_, &CopyToLibraryState::changed, this, &CopyToLibrarySheet::refresh);
    // The running work is derived from the state, so each change of the state may also have
    // changed it.
    connect(state_, &CopyToLibraryState::changed, this, &SheetDialog::runningWorkChanged);
    // Nothing has emitted changed yet, so the first drawing is asked for here, once all pages and
    // buttons exist.
    refresh();
}

// Makes the form with its texts and pickers still empty; refresh and its helpers fill them. The
// members set here are used by refresh without a null check, so each must be created before the
// first refresh.
QWidget* CopyToLibrarySheet::buildPreparation()
{
    auto* form = new SheetForm;
    form->setObjectName(QStringLiteral("preparation"));

    auto* selected = form->addSection(QStringLiteral("Selected Samples"));
    selectedCount_ = SheetStyle::label({}, QStringLiteral("secondary"));
    selectedCount_->setObjectName(QStringLiteral("selectedCount"));
    selected->addRow(selectedCount_);

    targetSection_ = form->addSection(QStringLiteral("Target Library"));
    // Takes the place of both picker rows when there is no library to choose; refreshPickers
    // switches between them.
    noLibraries_ = new QWidget;
    auto* noLibrariesLayout = new QVBoxLayout(noLibraries_);
    noLibrariesLayout->setContentsMargins(0, 0, 0, 0);
    noLibrariesLayout->setSpacing(2);
    noLibrariesLayout->addWidget(SheetStyle::label(QStringLiteral("No module libraries available"),
                                                   QStringLiteral("secondary")));
    noLibrariesLayout->addWidget(SheetStyle::label(QStringLiteral("Add a library and set its collection type first"),
                                                   QStringLiteral("secondary"), true));
    targetSection_->rows()->addWidget(noLibraries_);
    libraryPicker_ = new QComboBox;
    libraryPicker_->setObjectName(QStringLiteral("libraryPicker"));
    libraryRow_ = pickerRow(QStringLiteral("Library"), libraryPicker_);
    targetSection_->rows()->addWidget(libraryRow_);
    folderPicker_ = new QComboBox;
    folderPicker_->setObjectName(QStringLiteral("folderPicker"));
    folderRow_ = pickerRow(QStringLiteral("Destination Folder"), folderPicker_);
    targetSection_->rows()->addWidget(folderRow_);
    connect(libraryPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The picker holds ids, not pointers, so the library is looked up again among the current
        // ones. Entry 0 carries an empty string; if no id matches, chosen stays null and the
        // selection is cleared.
        const QString id = libraryPicker_->itemData(index).toString();
        SampleLibraryPtr chosen;
        for (const SampleLibraryPtr& library : state_->moduleLibraries())
            if (library->id().toString() == id)
                chosen = library;
        state_->selectLibrary(chosen);
    });
    connect(folderPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString url = folderPicker_->itemData(index).toString();
        // Entry 0 has an empty URL, which becomes "no folder", and canCopy then refuses.
        state_->selectFolder(url.isEmpty() ? std::nullopt : std::optional<QString>(url));
    });

    previewSection_ = form->addSection(QStringLiteral("Conversion Preview"));

    auto* options = form->addSection(QStringLiteral("Options"));
    convertToggle_ = new QCheckBox(QStringLiteral("Convert incompatible samples"));
    truncateToggle_ = new QCheckBox(QStringLiteral("Truncate samples exceeding max duration"));
    overwriteToggle_ = new QCheckBox(QStringLiteral("Overwrite existing files"));
    for (QCheckBox* toggle : {convertToggle_, truncateToggle_, overwriteToggle_})
        options->rows()->addWidget(toggle);
    // The switches write straight into the options object. The state passes its changed signal on,
    // so a toggle comes back as a refresh that updates the counts and the enabled states.
    SheetOptions* choices = &state_->options();
    connect(convertToggle_, &QCheckBox::toggled, choices, &SheetOptions::setConvertIfNeeded);
    connect(truncateToggle_, &QCheckBox::toggled, choices, &SheetOptions::setTruncateLongSamples);
    connect(overwriteToggle_, &QCheckBox::toggled, choices, &SheetOptions::setOverwriteExisting);

    auto* summary = form->addSection();
    willCopy_ = new QLabel;
    willCopy_->setObjectName(QStringLiteral("willCopy"));
    // font() returns a copy, so the changed weight has to be set back on the label.
    QFont semibold = willCopy_->font();
    semibold.setWeight(QFont::DemiBold);
    willCopy_->setFont(semibold);
    summary->addRow(new QLabel(QStringLiteral("Will copy")), willCopy_);
    return form;
}

QWidget* CopyToLibrarySheet::buildCopying()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("copying"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(20);
    // Equal stretches above and below keep the bar in the vertical middle of the page.
    column->addStretch(1);
    auto* bar = new QWidget;
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(4);
    barLayout->addWidget(new QLabel(QStringLiteral("Copying samples...")));
    progressBar_ = new QProgressBar;
    progressBar_->setTextVisible(false);
    barLayout->addWidget(progressBar_);
    progressValue_ = SheetStyle::label({}, QStringLiteral("secondary"), true);
    progressValue_->setObjectName(QStringLiteral("progressValue"));
    barLayout->addWidget(progressValue_);
    column->addWidget(bar);
    column->addStretch(1);
    return page;
}

// The section stays empty until the copy is complete and refreshResults puts its rows in.
QWidget* CopyToLibrarySheet::buildComplete()
{
    auto* form = new SheetForm;
    form->setObjectName(QStringLiteral("complete"));
    resultsSection_ = form->addSection(QStringLiteral("Results"));
    return form;
}

void CopyToLibrarySheet::showEvent(QShowEvent* event)
{
    SheetDialog::showEvent(event);
    // A show event can come more than once; the state acts on the first call only.
    state_->appear();
}

// Redraws the title, the buttons and the page of the current phase from the state. Widgets of the
// other pages are left as they are, so they may hold old values until their phase comes.
void CopyToLibrarySheet::refresh()
{
    using Phase = CopyToLibraryState::Phase;
    const Phase phase = state_->phase();
    title_->setText(state_->title());
    setWindowTitle(state_->title());
    // The numbers are the positions in which the constructor added the pages.
    phases_->setCurrentIndex(phase == Phase::preparing ? 0 : phase == Phase::copying ? 1 : 2);

    // While copying, neither button has a meaning: dismiss is refused and a second copy cannot
    // start.
    leadingButton_->setVisible(phase != Phase::copying);
    confirmButton_->setVisible(phase != Phase::copying);
    leadingButton_->setText(phase == Phase::complete ? showInFileManagerTitle : QStringLiteral("Cancel"));
    confirmButton_->setText(phase == Phase::complete ? QStringLiteral("Done") : QStringLiteral("Copy"));
    // canCopy is false outside the preparing phase, so Done needs the phase test to be enabled.
    confirmButton_->setEnabled(phase == Phase::complete || state_->canCopy());

    if (phase == Phase::preparing) {
        selectedCount_->setText(state_->selectedCountText());
        refreshPickers();
        refreshPreview();
        // Without the blockers, setting a switch would call the option's setter as if the user had
        // clicked it, and could lead back into this method.
        const QSignalBlocker a(convertToggle_), b(truncateToggle_), c(overwriteToggle_);
        const SheetOptions& choices = state_->options();
        convertToggle_->setChecked(choices.convertIfNeeded());
        truncateToggle_->setChecked(choices.truncateLongSamples());
        truncateToggle_->setEnabled(choices.isTruncateEnabled());
        overwriteToggle_->setChecked(choices.overwriteExisting());
        willCopy_->setText(state_->willCopyText());
    } else if (phase == Phase::copying) {
        const auto [current, total] = state_->copyProgress();
        // A range of 0 to 0 would turn the bar into Qt's endless busy display, so the maximum is
        // at least 1. With 2 of 5 the range is 0 to 5 and the value 2; with a total of 0 it is 0
        // to 1 and the value 0.
        progressBar_->setRange(0, std::max(total, 1));
        progressBar_->setValue(std::min(current, std::max(total, 1)));
        progressValue_->setText(QString::number(current) + QStringLiteral(" of ") + QString::number(total));
    } else {
        refreshResults();
    }
}

void CopyToLibrarySheet::refreshPickers()
{
    const auto entries = state_->libraryEntries();
    noLibraries_->setVisible(entries.isEmpty());
    libraryRow_->setVisible(!entries.isEmpty());
    const SampleLibraryPtr& selected = state_->selectedLibrary();
    // Folders belong to a library, so their row appears only once one is selected.
    folderRow_->setVisible(!entries.isEmpty() && selected);

    QList<std::pair<QString, QString>> libraries;
    QStringList icons;
    for (const auto& entry : entries) {
        // The type text already has its brackets, so the entry reads as the name followed by the
        // type in parentheses. As the type is part of the text, a new type makes fillPicker
        // rebuild the list.
        libraries << std::make_pair(entry.name + QLatin1Char(' ') + entry.typeText, entry.library->id().toString());
        icons << entry.iconName;
    }
    fillPicker(libraryPicker_, QStringLiteral("Select a library..."), libraries, icons,
               selected ? selected->id().toString() : QString());

    QList<std::pair<QString, QString>> folders;
    // Without a selected library the list is empty and the picker keeps only its "no selection"
    // line.
    for (const auto& entry : state_->folderEntries())
        folders << std::make_pair(entry.label, entry.url);
    fillPicker(folderPicker_, QStringLiteral("Select a folder..."), folders, {},
               state_->selectedFolderURL().value_or(QString()));
}

void CopyToLibrarySheet::refreshPreview()
{
    previewSection_->setVisible(state_->selectedLibrary() != nullptr);
    const auto analysis = state_->analysisText();
    const auto ready = state_->readyText();
    const auto converting = state_->conversionText();
    const QStringList format = state_->targetFormatLines();
    // The three texts have fixed places, with an empty string for a missing one, and the format
    // lines follow. The signature thus has at least three entries, never equals the empty list
    // shownPreview_ starts with, and the first call always draws.
    const QStringList signature = QStringList{analysis.value_or(QString()), ready.value_or(QString()),
                                              converting.value_or(QString())}
                                + format;
    if (signature == shownPreview_)
        return;
    shownPreview_ = signature;
    previewSection_->clearRows();
    // Shown at once: a layout shows what is added to a visible sheet only on the next turn of
    // the event loop, and while the samples are analysed one after another the rows were made
    // anew before that turn came, leaving the box empty.
    const auto add = [this](QWidget* row) {
        previewSection_->rows()->addWidget(row);
        row->show();
    };
    // While the analysis runs its line stands alone; the counts and the format wait until it is
    // over. The text holds the progress count, so this row is made anew as the count moves on.
    if (analysis) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("analysisRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new BusyIndicator(12));
        layout->addWidget(SheetStyle::label(*analysis, QStringLiteral("secondary")), 1);
        add(row);
        return;
    }
    if (ready)
        add(SheetStyle::iconLine(QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"), *ready));
    if (converting)
        add(SheetStyle::iconLine(QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("orange"),
                                 *converting));
    if (!format.isEmpty()) {
        auto* lines = new QWidget;
        lines->setObjectName(QStringLiteral("targetFormat"));
        auto* column = new QVBoxLayout(lines);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (const QString& line : format)
            column->addWidget(SheetStyle::label(line, QStringLiteral("secondary"), true));
        add(lines);
    }
}

void CopyToLibrarySheet::refreshResults()
{
    const auto groups = state_->resultGroups();
    QStringList signature;
    // Headline and details are enough to tell one result from another; without any groups the
    // signature equals the initial empty list and nothing is built.
    for (const auto& group : groups)
        signature << group.headline << group.details;
    if (signature == shownResults_)
        return;
    shownResults_ = signature;
    resultsSection_->clearRows();
    for (const auto& group : groups) {
        resultsSection_->rows()->addWidget(SheetStyle::iconLine(group.iconName, group.colorName, group.headline));
        // Details take the colour of their group only where the group asks for it, as the failed
        // one does; the others are drawn in the secondary style.
        for (const QString& detail : group.details)
            resultsSection_->rows()->addWidget(SheetStyle::detailLine(
                detail, group.detailsInColor ? group.colorName : QStringLiteral("secondary")));
    }
}
