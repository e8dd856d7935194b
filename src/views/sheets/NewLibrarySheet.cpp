/*
 * Builds the New Library dialog and keeps its widgets in step with a NewLibraryState. User input
 * goes from a widget to the state, the state emits changed(), and refresh() writes the whole state
 * back to the widgets. Two guards stop that loop from feeding itself: signals of the module picker
 * are blocked while it is rewritten, and the count field listens to user edits only.
 */
#include "views/sheets/NewLibrarySheet.h"

#include "platform/Printf.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"
#include "views/sheets/SheetForm.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

NewLibrarySheet::NewLibrarySheet(LibraryManager& libraryManager, PresentedBinding isPresented, QWidget* parent,
                                 std::optional<SheetDialogs> dialogs)
    : SheetDialog(parent)
{
    setObjectName(QStringLiteral("newLibrarySheet"));
    setWindowTitle(QStringLiteral("New Library"));
    // The caller's binding is wrapped by closingBinding(), so the state's dismiss() goes through
    // the base dialog. The state has to exist before the connections and the first refresh()
    // below.
    state_ = new NewLibraryState(libraryManager, closingBinding(std::move(isPresented)),
                                 dialogs ? *dialogs : SheetDialogs::standard(this), this);
    setFixedSize(400, 320);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    auto* title = new QLabel(QStringLiteral("New Library"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setFont(SettingsStyle::headlineFont(title->font()));
    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setFlat(true);
    // In a dialog an auto-default button takes over Enter while it has focus. Switching that off
    // here and on Cancel leaves Enter to the Create button.
    closeButton_->setAutoDefault(false);
    closeButton_->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), secondaryColor()));
    // The button shows just an icon, so a screen reader needs this name.
    closeButton_->setAccessibleName(QStringLiteral("Close"));
    closeButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px; }"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(closeButton_);
    layout->addLayout(header);
    layout->addWidget(divider(this));

    auto* form = new QWidget(this);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(16, 12, 16, 12);
    formLayout->setSpacing(10);

    auto* moduleRow = new QHBoxLayout;
    // Widgets created without a parent here receive one when their layout is added to formLayout,
    // which is already installed on `form`.
    moduleRow->addWidget(new QLabel(QStringLiteral("Module")));
    modulePicker_ = new QComboBox;
    modulePicker_->setObjectName(QStringLiteral("modulePicker"));
    moduleRow->addWidget(modulePicker_, 1);
    formLayout->addLayout(moduleRow);

    // Label, field and maximum share one container, so refresh() can hide the row with a single
    // call.
    countRow_ = new QWidget;
    auto* countLayout = new QHBoxLayout(countRow_);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLabel_ = new QLabel;
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    countField_ = new QLineEdit;
    countField_->setObjectName(QStringLiteral("countField"));
    countField_->setFixedWidth(50);
    countField_->setAlignment(Qt::AlignRight);
    countMaximum_ = SheetStyle::label({}, QStringLiteral("secondary"));
    countMaximum_->setObjectName(QStringLiteral("countMaximum"));
    countMaximum_->setWordWrap(false);
    countLayout->addWidget(countLabel_);
    countLayout->addStretch(1);
    countLayout->addWidget(countField_, 0, Qt::AlignVCenter);
    countLayout->addWidget(countMaximum_, 0, Qt::AlignVCenter);
    formLayout->addWidget(countRow_);

    auto* info = new SheetSection(QStringLiteral("Info"));
    info->rows()->setSpacing(8);
    info->rows()->addWidget(SheetStyle::label(QStringLiteral("Structure to create:"), QStringLiteral("secondary"), true));
    description_ = SheetStyle::label({}, {}, true);
    description_->setObjectName(QStringLiteral("structureDescription"));
    info->rows()->addWidget(description_);
    formLayout->addWidget(info);
    // Takes up the spare height, so the rows stay at the top when the count row is hidden.
    formLayout->addStretch(1);
    layout->addWidget(form, 1);

    layout->addWidget(divider(this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 10, 12, 10);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    createButton_ = new QPushButton(QStringLiteral("Create..."), this);
    createButton_->setObjectName(QStringLiteral("createButton"));
    createButton_->setDefault(true);
    footer->addStretch(1);
    footer->addWidget(cancelButton_);
    footer->addWidget(createButton_);
    layout->addLayout(footer);

    connect(closeButton_, &QPushButton::clicked, state_, &NewLibraryState::dismiss);
    connect(cancelButton_, &QPushButton::clicked, state_, &NewLibraryState::dismiss);
    connect(createButton_, &QPushButton::clicked, state_, &NewLibraryState::create);
    connect(modulePicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The combo box reports -1 when nothing is selected. Valid indexes match pickerTypes_,
        // which refresh() fills in the same order as the items.
        if (index >= 0 && size_t(index) < pickerTypes_.size())
            state_->selectCollectionType(pickerTypes_[size_t(index)]);
    });
    // textEdited, unlike textChanged, isn't emitted by setText(), so refresh() can write the field
    // without calling back into the state.
    connect(countField_, &QLineEdit::textEdited, state_, &NewLibraryState::setFolderCountText);
    connect(state_, &NewLibraryState::changed, this, &NewLibrarySheet::refresh);
    // Connecting emits nothing, so the widgets need this first call to get their contents.
    refresh();
}

void NewLibrarySheet::refresh()
{
    const auto entries = state_->moduleEntries();
    QStringList texts;
    std::vector<CollectionType> types;
    for (const auto& entry : entries) {
        // Name and icon form one comparison key, so a change to either rebuilds the picker. The
        // line break keeps pairs such as "ab" with "c" and "a" with "bc" apart.
        texts << entry.name + QLatin1Char('\n') + entry.iconName;
        types.push_back(entry.type);
    }
    {
        // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
        // Unblocked, a rebuild would make the state switch to the first module and lose the user's
        // choice and count.
        const QSignalBlocker blocker(modulePicker_);
        // Rebuilding only on a real difference avoids clearing the list at each keystroke in the
        // count field, which also ends up here.
        if (texts != pickerTexts_ || types != pickerTypes_) {
            pickerTexts_ = texts;
            pickerTypes_ = types;
            modulePicker_->clear();
            for (const auto& entry : entries)
                modulePicker_->addItem(SymbolIcons::icon(entry.iconName), entry.name);
        }
        const auto found = std::find(pickerTypes_.begin(), pickerTypes_.end(), state_->selectedCollectionType());
        // A selected type that isn't among the entries, such as a template that has been removed,
        // shows as no selection. The state keeps it.
        modulePicker_->setCurrentIndex(found == pickerTypes_.end() ? -1 : int(found - pickerTypes_.begin()));
    }

    countRow_->setVisible(state_->showsFolderCount());
    countLabel_->setText(state_->folderCountLabel());
    // setText() moves the cursor to the end, so it is called only when the texts differ and the
    // cursor is then put back. Pasting "a2" after "1" leaves "1a2" with the cursor at 3; the state
    // keeps "12", and the cursor lands at 2.
    if (countField_->text() != state_->folderCountText()) {
        const int cursor = countField_->cursorPosition();
        countField_->setText(state_->folderCountText());
        countField_->setCursorPosition(std::min<int>(cursor, int(state_->folderCountText().size())));
    }
    countMaximum_->setText(QStringLiteral("/ ") + cformat("%lld", static_cast<long long>(state_->maxFolderCount())));
    description_->setText(state_->structureDescription());
}
