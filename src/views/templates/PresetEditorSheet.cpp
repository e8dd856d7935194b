/*
 * Builds the form for a new or existing collection template and keeps what the user enters in one
 * state object, state_. Controls write to state_ only through signals that user actions raise
 * (textEdited, clicked, activated), so refreshControls() can copy state_ back into them without
 * causing a loop. The constructor creates the controls and then fills them from the default state;
 * showing the sheet loads the preset, if there is one, over those defaults. Switches and type
 * pickers also call refreshDependents(), which decides which inputs are enabled or visible. Saving
 * turns state_ into a CustomPreset for the save handler, and cancelling calls the cancel handler;
 * neither closes the dialog itself.
 */
#include "views/templates/PresetEditorSheet.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using StructureType = PresetEditorState::StructureType;
using PatternType = PresetEditorState::PatternType;

// One colour of the "Color" row: the chosen icon in that colour, outlined when chosen.
class ColorSwatch : public QAbstractButton {
public:
    // The state is held by reference, so a later change of icon or colour needs only an update()
    // of the swatch, with nothing to copy into it. The referenced state must therefore stay in
    // place for as long as the swatch can be painted.
    ColorSwatch(const QString& colorName, const PresetEditorState& state, QWidget* parent)
        : QAbstractButton(parent), colorName_(colorName), state_(state)
    {
        setObjectName(QStringLiteral("swatch-") + colorName);
        setAccessibleName(colorName);
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
    }

    QString colorName() const { return colorName_; }
    // Derived by comparing names at each call rather than stored, so two swatches of different
    // colours can't both count as chosen. A state colour that matches no swatch leaves the whole
    // row without an outline.
    bool isOutlined() const { return state_.color == colorName_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel pen is centred on the path, so it reaches 1 pixel outward. Insetting the
        // 28-pixel button by 1 gives a 26-pixel frame whose stroke ends exactly at the widget's
        // edge instead of being cut off.
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (isOutlined()) {
            QPainterPath outline;
            outline.addRoundedRect(frame, 4, 4);
            painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
            painter.drawPath(outline);
        }
        // Six pixels off each side of 28 leave a 16 by 16 icon, clear of the outline. The device
        // pixel ratio is passed along so the pixmap can be made for the screen's density.
        const QRect iconBox = rect().adjusted(6, 6, -6, -6);
        painter.drawPixmap(iconBox, SymbolIcons::pixmap(state_.icon, iconBox.size(),
                                                        colorFromName(colorName_), devicePixelRatioF()));
    }

private:
    QString colorName_;
    const PresetEditorState& state_;
};

namespace {

constexpr int kStandardMargin = 12;

// Used both for writing numbers into fields and for reading them back, so the two agree on the
// decimal separator. Omitting the group separator makes 1500 appear as "1500" rather than, in an
// English locale, "1,500".
QLocale numberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The value is stored as item data, and both directions go through it: handlers read itemData()
// and selectData() searches for it. Labels can thus be reworded without touching the state. The
// box has no parent here; the layout that receives it gives it one.
QComboBox* picker(const QString& objectName, const QList<QPair<QString, QVariant>>& entries, int width)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    for (const auto& [text, value] : entries)
        box->addItem(text, value);
    // A width of 0 means no fixed width, which the two type pickers use so that their longer
    // labels set the size.
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// A value that none of the entries holds shows no entry.
void selectData(QComboBox* box, const QVariant& value) { box->setCurrentIndex(box->findData(value)); }

QLineEdit* textField(const QString& objectName, const QString& placeholder = {})
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setFixedWidth(200);
    field->setPlaceholderText(placeholder);
    return field;
}

QLineEdit* numberField(const QString& objectName, int width)
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setFixedWidth(width);
    return field;
}

// Text that is not a number leaves the field's value as it was.
void bindInteger(QLineEdit* field, int& value)
{
    // The lambda keeps a reference to a field of state_, which stays valid because loadPreset()
    // assigns into the existing object instead of replacing it. Each keystroke is applied at once:
    // backspacing "12" stores 1 and then, with the field empty, keeps 1. Numbers too large for an
    // int also fail to parse and change nothing. Only the parse is tested here, not the range.
    QObject::connect(field, &QLineEdit::textEdited, field, [&value](const QString& text) {
        bool ok = false;
        const int parsed = numberLocale().toInt(text.trimmed(), &ok);
        if (ok)
            value = parsed;
    });
}

// Binds by reference like bindInteger(), but takes every edit as it is: an empty field stores an
// empty string and surrounding spaces are kept.
void bindText(QLineEdit* field, QString& value)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [&value](const QString& text) { value = text; });
}

// The check box has no text of its own because audioRow() puts a separate label at the other end
// of the row. The accessible name stands in for that text for screen readers.
QCheckBox* flagToggle(const QString& objectName, const QString& accessibleName)
{
    auto* toggle = new QCheckBox;
    toggle->setObjectName(objectName);
    toggle->setAccessibleName(accessibleName);
    return toggle;
}

// Controls of a switched-off requirement keep their values but are disabled and drawn faint.
void setRowActive(QWidget* controls, const QList<QWidget*>& inputs, bool active)
{
    // Inputs are disabled one by one, while the fading below covers the whole container, including
    // plain labels such as "sec".
    for (QWidget* input : inputs)
        input->setEnabled(active);
    if (active) {
        // The widget owns its effect: setting a null effect deletes the current one and restores
        // full opacity.
        controls->setGraphicsEffect(nullptr);
    } else {
        // A new effect is made on each call for an inactive row. That doesn't pile up, because
        // setGraphicsEffect() deletes the one it replaces.
        auto* effect = new QGraphicsOpacityEffect(controls);
        effect->setOpacity(0.4);
        controls->setGraphicsEffect(effect);
    }
}

// The toggle sits beside the controls container, not inside it, so switching a requirement off
// never fades or disables the switch needed to turn it on again.
QWidget* audioRow(const QString& label, QWidget* controls, QCheckBox* toggle)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    layout->addStretch(1);
    layout->addWidget(controls);
    layout->addWidget(toggle);
    return row;
}

// Installs the layout on the given widget, so whatever is added to the returned layout becomes a
// child of that widget and is faded along with it by setRowActive().
QHBoxLayout* controlsLayout(QWidget* controls)
{
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return layout;
}

} // namespace

// The taken ids are a snapshot from the moment of construction; templates added elsewhere while
// the sheet is open are not in it. Either handler may be empty, and both are checked before they
// are called.
PresetEditorSheet::PresetEditorSheet(std::optional<CustomPreset> preset, QSet<QString> takenIds,
                                     SaveHandler onSave, std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), preset_(std::move(preset)), takenIds_(std::move(takenIds)),
      onSave_(std::move(onSave)), onCancel_(std::move(onCancel))
{
    setObjectName(QStringLiteral("presetEditorSheet"));
    setModal(true);
    resize(500, 600);
    const QString title = preset_ ? QStringLiteral("Edit Collection Template")
                                  : QStringLiteral("New Collection Template");
    setWindowTitle(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(kStandardMargin, kStandardMargin, kStandardMargin, kStandardMargin);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    titleLabel->setFont(SettingsStyle::headlineFont(titleLabel->font()));
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    outer->addLayout(titleRow);

    // Returns a new line on each call, since a widget can hold only one place in a layout.
    const auto divider = [] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    outer->addWidget(divider());

    // The sections scroll while the title, the error text and the buttons stay outside the scroll
    // area and remain in view. The form follows the viewport's width, so no horizontal bar is
    // offered.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* formHost = new QWidget;
    auto* sections = new QVBoxLayout(formHost);
    sections->setContentsMargins(kStandardMargin, kStandardMargin, kStandardMargin, kStandardMargin);
    sections->setSpacing(kStandardMargin);

    auto* basic = new QGroupBox(QStringLiteral("Basic Info"));
    auto* basicForm = new QFormLayout(basic);
    // The twelve swatches are wider than the label column leaves them.
    basicForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    buildBasicInfo(basicForm);
    sections->addWidget(basic);
    auto* audio = new QGroupBox(QStringLiteral("Audio Requirements"));
    buildAudio(new QFormLayout(audio));
    sections->addWidget(audio);
    auto* structure = new QGroupBox(QStringLiteral("Folder Structure"));
    buildStructure(structure);
    sections->addWidget(structure);
    auto* filename = new QGroupBox(QStringLiteral("Filename Rules"));
    buildFilename(filename);
    sections->addWidget(filename);
    sections->addStretch(1);
    // The host is handed over only after its layout is installed, as QScrollArea requires; the
    // scroll area then owns it.
    scroll->setWidget(formHost);
    outer->addWidget(scroll, 1);

    outer->addWidget(divider());

    errorLabel_ = new QLabel;
    errorLabel_->setObjectName(QStringLiteral("saveError"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setContentsMargins(kStandardMargin, kStandardMargin / 2, kStandardMargin, 0);
    SettingsStyle::setTextColor(errorLabel_, colorFromName(QStringLiteral("red")));
    // Hidden until save() gets an error back, so it takes no room in the layout before that.
    // errorText() relies on this hidden flag.
    errorLabel_->setVisible(false);
    outer->addWidget(errorLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(kStandardMargin, kStandardMargin, kStandardMargin, kStandardMargin);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default and would become the default when focused. Turning
    // that off for Cancel keeps Enter tied to Save.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &PresetEditorSheet::reject);
    buttons->addWidget(cancel);
    saveButton_ = new QPushButton(QStringLiteral("Save"));
    saveButton_->setObjectName(QStringLiteral("save"));
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &PresetEditorSheet::save);
    buttons->addWidget(saveButton_);
    outer->addLayout(buttons);

    // Must come last: it touches the controls from all four build methods as well as saveButton_,
    // which is created after them.
    refreshControls();
}

void PresetEditorSheet::buildBasicInfo(QFormLayout* form)
{
    nameField_ = textField(QStringLiteral("name"));
    // Name edits go through their own handler instead of bindText() because each one can change
    // whether saving is allowed. The handler uses saveButton_, which doesn't exist yet at this
    // point; that works because textEdited fires only for user edits, after construction is
    // complete.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.name = text;
        saveButton_->setEnabled(state_.canSave());
    });
    form->addRow(QStringLiteral("Name"), nameField_);

    iconPicker_ = new QComboBox;
    iconPicker_->setObjectName(QStringLiteral("icon"));
    iconPicker_->setAccessibleName(QStringLiteral("Icon"));
    // Entries show only the picture; the icon's name travels as item data. They are added in the
    // order of availableIcons(), which refreshControls() depends on when it uses a position in
    // that list as the picker's index.
    for (const QString& icon : PresetEditorState::availableIcons())
        iconPicker_->addItem(SymbolIcons::icon(icon), QString(), icon);
    connect(iconPicker_, &QComboBox::activated, this, [this](int index) {
        state_.icon = iconPicker_->itemData(index).toString();
        // The swatches draw the chosen icon in their own colour, so a new icon changes the look of
        // the whole row.
        for (ColorSwatch* swatch : swatches_)
            swatch->update();
    });
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(new QLabel(QStringLiteral("Icon")));
    iconRow->addStretch(1);
    iconRow->addWidget(iconPicker_);
    form->addRow(iconRow);

    auto* swatchRow = new QWidget;
    swatchRow->setObjectName(QStringLiteral("colors"));
    auto* swatchLayout = new QHBoxLayout(swatchRow);
    swatchLayout->setContentsMargins(0, 0, 0, 0);
    // With 28-pixel swatches and gaps of 8, twelve colours need 12 x 28 + 11 x 8 = 424 pixels,
    // which is why the form lets long rows wrap below their label.
    swatchLayout->setSpacing(8);
    for (const QString& color : PresetEditorState::availableColors()) {
        auto* swatch = new ColorSwatch(color, state_, swatchRow);
        // The colour name is captured by value because the loop variable is gone by the time of a
        // click. All swatches are repainted, since the previous choice has to lose its outline as
        // the new one gains it.
        connect(swatch, &QAbstractButton::clicked, this, [this, color] {
            state_.color = color;
            for (ColorSwatch* s : swatches_)
                s->update();
        });
        swatches_.append(swatch);
        swatchLayout->addWidget(swatch);
    }
    swatchLayout->addStretch(1);
    form->addRow(QStringLiteral("Color"), swatchRow);
}

// The four rows share one pattern: the toggle sets a has-flag and refreshes the dependent
// controls, while the inputs write their value separately. Switching a requirement off therefore
// leaves its value in state_, and it's back when the toggle is switched on again.
void PresetEditorSheet::buildAudio(QFormLayout* form)
{
    sampleRateToggle_ = flagToggle(QStringLiteral("hasSampleRate"), QStringLiteral("Sample rate"));
    sampleRatePicker_ = picker(QStringLiteral("sampleRate"),
                               {{QStringLiteral("44.1 kHz"), 44100.0},
                                {QStringLiteral("48 kHz"), 48000.0},
                                {QStringLiteral("96 kHz"), 96000.0}},
                               100);
    sampleRateControls_ = new QWidget;
    controlsLayout(sampleRateControls_)->addWidget(sampleRatePicker_);
    // The activated signal is used rather than currentIndexChanged, which would also fire when
    // refreshControls() selects an entry. With an unlisted value that selection is index -1, and
    // reading its empty data would overwrite the rate with 0.
    connect(sampleRatePicker_, &QComboBox::activated, this,
            [this](int i) { state_.sampleRate = sampleRatePicker_->itemData(i).toDouble(); });
    connect(sampleRateToggle_, &QCheckBox::clicked, this, [this](bool on) {
        state_.hasSampleRate = on;
        refreshDependents();
    });
    form->addRow(audioRow(QStringLiteral("Sample rate"), sampleRateControls_, sampleRateToggle_));

    bitDepthToggle_ = flagToggle(QStringLiteral("hasBitDepth"), QStringLiteral("Bit depth"));
    bitDepthPicker_ = picker(QStringLiteral("bitDepth"),
                             {{QStringLiteral("16-bit"), 16}, {QStringLiteral("24-bit"), 24},
                              {QStringLiteral("32-bit"), 32}},
                             80);
    floatPicker_ = picker(QStringLiteral("isFloat"),
                          {{QStringLiteral("Integer"), false}, {QStringLiteral("Float"), true}}, 80);
    bitDepthControls_ = new QWidget;
    QHBoxLayout* bitLayout = controlsLayout(bitDepthControls_);
    bitLayout->addWidget(bitDepthPicker_);
    bitLayout->addWidget(floatPicker_);
    connect(bitDepthPicker_, &QComboBox::activated, this,
            [this](int i) { state_.bitDepth = bitDepthPicker_->itemData(i).toInt(); });
    connect(floatPicker_, &QComboBox::activated, this,
            [this](int i) { state_.isFloat = floatPicker_->itemData(i).toBool(); });
    connect(bitDepthToggle_, &QCheckBox::clicked, this, [this](bool on) {
        state_.hasBitDepth = on;
        refreshDependents();
    });
    form->addRow(audioRow(QStringLiteral("Bit depth"), bitDepthControls_, bitDepthToggle_));

    channelsToggle_ = flagToggle(QStringLiteral("hasChannels"), QStringLiteral("Audio channels"));
    channelsPicker_ = picker(QStringLiteral("channels"),
                             {{QStringLiteral("Mono"), 1}, {QStringLiteral("Stereo"), 2}}, 80);
    channelsControls_ = new QWidget;
    controlsLayout(channelsControls_)->addWidget(channelsPicker_);
    connect(channelsPicker_, &QComboBox::activated, this,
            [this](int i) { state_.channels = channelsPicker_->itemData(i).toInt(); });
    connect(channelsToggle_, &QCheckBox::clicked, this, [this](bool on) {
        state_.hasChannels = on;
        refreshDependents();
    });
    form->addRow(audioRow(QStringLiteral("Audio channels"), channelsControls_, channelsToggle_));

    durationToggle_ = flagToggle(QStringLiteral("hasMaxDuration"), QStringLiteral("Max duration"));
    durationField_ = numberField(QStringLiteral("maxDuration"), 60);
    hardLimitPicker_ = picker(QStringLiteral("durationIsHardLimit"),
                              {{QStringLiteral("Hard limit"), true}, {QStringLiteral("Warning"), false}},
                              100);
    durationControls_ = new QWidget;
    QHBoxLayout* durationLayout = controlsLayout(durationControls_);
    durationLayout->addWidget(durationField_);
    auto* seconds = new QLabel(QStringLiteral("sec"));
    SettingsStyle::setTextColor(seconds, secondaryColor());
    durationLayout->addWidget(seconds);
    durationLayout->addWidget(hardLimitPicker_);
    // Works like bindInteger() for a fractional value, so the decimal separator is the locale's:
    // "2.5" in English, "2,5" in German. Text that doesn't parse keeps the last duration.
    connect(durationField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const double parsed = numberLocale().toDouble(text.trimmed(), &ok);
        if (ok)
            state_.maxDuration = parsed;
    });
    connect(hardLimitPicker_, &QComboBox::activated, this,
            [this](int i) { state_.durationIsHardLimit = hardLimitPicker_->itemData(i).toBool(); });
    // Switching this row affects the number field and the limit picker together, as
    // refreshDependents() passes both to setRowActive().
    connect(durationToggle_, &QCheckBox::clicked, this, [this](bool on) {
        state_.hasMaxDuration = on;
        refreshDependents();
    });
    form->addRow(audioRow(QStringLiteral("Max duration"), durationControls_, durationToggle_));
}

void PresetEditorSheet::buildStructure(QGroupBox* box)
{
    auto* column = new QVBoxLayout(box);
    structureToggle_ = new QCheckBox(QStringLiteral("Define folder structure"));
    structureToggle_->setObjectName(QStringLiteral("hasStructure"));
    connect(structureToggle_, &QCheckBox::clicked, this, [this](bool on) {
        state_.hasStructure = on;
        refreshDependents();
    });
    column->addWidget(structureToggle_);

    // The detail rows live in a widget of their own so that the toggle can hide them as a block,
    // whatever the visibility of single rows inside. The left margin indents them under the check
    // box.
    structureRows_ = new QWidget;
    structureForm_ = new QFormLayout(structureRows_);
    structureForm_->setContentsMargins(kStandardMargin, 0, 0, 0);
    // Enum values are stored as int, so the handler casts back from int and refreshControls() must
    // cast to int before searching.
    structureTypePicker_ = picker(QStringLiteral("structureType"),
                                  {{QStringLiteral("Any"), int(StructureType::any)},
                                   {QStringLiteral("Flat (root)"), int(StructureType::flat)},
                                   {QStringLiteral("Single Folder"), int(StructureType::singleFolder)},
                                   {QStringLiteral("Numbered (01, 02...)"), int(StructureType::numberedFolders)},
                                   {QStringLiteral("Named with Prefix"), int(StructureType::namedFolders)}},
                                  0);
    connect(structureTypePicker_, &QComboBox::activated, this, [this](int i) {
        state_.structureType = StructureType(structureTypePicker_->itemData(i).toInt());
        // The type decides which of the rows below apply, so the visibility is worked out again
        // after each choice.
        refreshDependents();
    });
    structureForm_->addRow(QStringLiteral("Type"), structureTypePicker_);
    parentFolderField_ = textField(QStringLiteral("parentFolder"));
    bindText(parentFolderField_, state_.parentFolder);
    structureForm_->addRow(QStringLiteral("Parent Folder"), parentFolderField_);
    folderPrefixField_ = textField(QStringLiteral("folderPrefix"), QStringLiteral("e.g., Bank"));
    bindText(folderPrefixField_, state_.folderPrefix);
    structureForm_->addRow(QStringLiteral("Folder Prefix"), folderPrefixField_);
    maxFoldersField_ = numberField(QStringLiteral("maxFolders"), 70);
    bindInteger(maxFoldersField_, state_.maxFolders);
    structureForm_->addRow(QStringLiteral("Max Folders"), maxFoldersField_);
    filesPerFolderField_ = numberField(QStringLiteral("filesPerFolder"), 70);
    bindInteger(filesPerFolderField_, state_.filesPerFolder);
    structureForm_->addRow(QStringLiteral("Files per Folder"), filesPerFolderField_);
    column->addWidget(structureRows_);
}

void PresetEditorSheet::buildFilename(QGroupBox* box)
{
    auto* column = new QVBoxLayout(box);
    filenameToggle_ = new QCheckBox(QStringLiteral("Define filename rules"));
    filenameToggle_->setObjectName(QStringLiteral("hasFilenameRules"));
    connect(filenameToggle_, &QCheckBox::clicked, this, [this](bool on) {
        state_.hasFilenameRules = on;
        refreshDependents();
    });
    column->addWidget(filenameToggle_);

    // Same arrangement as the folder structure: one container hidden by the toggle, with rows
    // inside it chosen by the type.
    filenameRows_ = new QWidget;
    filenameForm_ = new QFormLayout(filenameRows_);
    filenameForm_->setContentsMargins(kStandardMargin, 0, 0, 0);
    filenameTypePicker_ = picker(QStringLiteral("filenameType"),
                                 {{QStringLiteral("Any"), int(PatternType::any)},
                                  {QStringLiteral("Must have prefix"), int(PatternType::prefixed)},
                                  {QStringLiteral("Must have suffix"), int(PatternType::suffixed)},
                                  {QStringLiteral("Numbered (1.wav, 2.wav)"), int(PatternType::numbered)},
                                  {QStringLiteral("Max length only"), int(PatternType::maxLength)}},
                                 0);
    connect(filenameTypePicker_, &QComboBox::activated, this, [this](int i) {
        state_.filenameType = PatternType(filenameTypePicker_->itemData(i).toInt());
        refreshDependents();
    });
    filenameForm_->addRow(QStringLiteral("Pattern"), filenameTypePicker_);
    filenamePrefixField_ = textField(QStringLiteral("filenamePrefix"));
    bindText(filenamePrefixField_, state_.filenamePrefix);
    filenameForm_->addRow(QStringLiteral("Required Prefix"), filenamePrefixField_);
    filenameSuffixField_ = textField(QStringLiteral("filenameSuffix"));
    bindText(filenameSuffixField_, state_.filenameSuffix);
    filenameForm_->addRow(QStringLiteral("Required Suffix"), filenameSuffixField_);
    maxLengthField_ = numberField(QStringLiteral("maxFilenameLength"), 70);
    bindInteger(maxLengthField_, state_.maxFilenameLength);
    // The field and its unit share one widget so that the form treats them as a single row; the
    // stretch keeps "chars" next to the field.
    auto* lengthRow = new QWidget;
    auto* lengthLayout = controlsLayout(lengthRow);
    lengthLayout->addWidget(maxLengthField_);
    auto* chars = new QLabel(QStringLiteral("chars"));
    SettingsStyle::setTextColor(chars, secondaryColor());
    lengthLayout->addWidget(chars);
    lengthLayout->addStretch(1);
    filenameForm_->addRow(QStringLiteral("Max Length"), lengthRow);
    column->addWidget(filenameRows_);
}

// Copies state_ into the controls in one direction. None of these setters raises the signals the
// handlers listen to, so state_ is unchanged afterwards, even where a control can't show its
// value.
void PresetEditorSheet::refreshControls()
{
    const QLocale locale = numberLocale();
    nameField_->setText(state_.name);
    // An icon missing from the list gives index -1: the picker shows nothing, while state_ keeps
    // the icon until the user chooses another.
    iconPicker_->setCurrentIndex(PresetEditorState::availableIcons().indexOf(state_.icon));

    sampleRateToggle_->setChecked(state_.hasSampleRate);
    // A rate such as 88200 matches none of the three entries, so the picker is blank but state_
    // still holds 88200.
    selectData(sampleRatePicker_, state_.sampleRate);
    bitDepthToggle_->setChecked(state_.hasBitDepth);
    selectData(bitDepthPicker_, state_.bitDepth);
    selectData(floatPicker_, state_.isFloat);
    channelsToggle_->setChecked(state_.hasChannels);
    selectData(channelsPicker_, state_.channels);
    durationToggle_->setChecked(state_.hasMaxDuration);
    // Fifteen significant digits show 0.1 as "0.1" without binary rounding noise. The default of
    // six would turn 1234567 into an exponent form and lose digits.
    durationField_->setText(locale.toString(state_.maxDuration, 'g', 15));
    selectData(hardLimitPicker_, state_.durationIsHardLimit);

    structureToggle_->setChecked(state_.hasStructure);
    selectData(structureTypePicker_, int(state_.structureType));
    parentFolderField_->setText(state_.parentFolder);
    folderPrefixField_->setText(state_.folderPrefix);
    maxFoldersField_->setText(locale.toString(state_.maxFolders));
    filesPerFolderField_->setText(locale.toString(state_.filesPerFolder));

    filenameToggle_->setChecked(state_.hasFilenameRules);
    selectData(filenameTypePicker_, int(state_.filenameType));
    filenamePrefixField_->setText(state_.filenamePrefix);
    filenameSuffixField_->setText(state_.filenameSuffix);
    maxLengthField_->setText(locale.toString(state_.maxFilenameLength));

    for (ColorSwatch* swatch : swatches_)
        swatch->update();
    // Needed here because setting the name from code doesn't raise textEdited, which otherwise
    // updates the button.
    saveButton_->setEnabled(state_.canSave());
    refreshDependents();
}

// Reads only state_, never the controls, so handlers must store the new value before calling it.
// Audio inputs are faded in place, whereas structure and filename rows disappear. Hiding a row
// doesn't clear its value.
void PresetEditorSheet::refreshDependents()
{
    setRowActive(sampleRateControls_, {sampleRatePicker_}, state_.hasSampleRate);
    setRowActive(bitDepthControls_, {bitDepthPicker_, floatPicker_}, state_.hasBitDepth);
    setRowActive(channelsControls_, {channelsPicker_}, state_.hasChannels);
    setRowActive(durationControls_, {durationField_, hardLimitPicker_}, state_.hasMaxDuration);

    structureRows_->setVisible(state_.hasStructure);
    const StructureType type = state_.structureType;
    const bool named = type == StructureType::namedFolders;
    // "Files per Folder" is not switched here and shows for every type. A single folder adds the
    // parent folder, numbered folders add the maximum count, and named folders add the parent, the
    // prefix and the maximum; any and flat add nothing.
    structureForm_->setRowVisible(parentFolderField_, type == StructureType::singleFolder || named);
    structureForm_->setRowVisible(folderPrefixField_, named);
    structureForm_->setRowVisible(maxFoldersField_, type == StructureType::numberedFolders || named);

    filenameRows_->setVisible(state_.hasFilenameRules);
    // Only the prefix and suffix rows depend on the pattern. "Max Length" stays for all of them,
    // so a numbered pattern, for example, shows that row alone.
    filenameForm_->setRowVisible(filenamePrefixField_, state_.filenameType == PatternType::prefixed);
    filenameForm_->setRowVisible(filenameSuffixField_, state_.filenameType == PatternType::suffixed);
}

// Without a preset the state is left alone, so a new template starts from the defaults the
// constructor already displayed.
void PresetEditorSheet::loadPreset()
{
    if (!preset_)
        return;
    state_ = PresetEditorState::loaded(*preset_);
    refreshControls();
}

void PresetEditorSheet::showEvent(QShowEvent* event)
{
    // Loads before the base class handles the event, so the fields are filled when the sheet
    // appears. Each show event loads again, replacing edits to an existing template with the
    // values of preset_.
    loadPreset();
    QDialog::showEvent(event);
}

void PresetEditorSheet::save()
{
    // Repeats the condition behind the button's enabled state, so a direct call can't pass on an
    // incomplete template either.
    if (!state_.canSave())
        return;
    const CustomPreset built = state_.build(preset_, takenIds_);
    // The handler returns no value for success and a message for failure; having no handler counts
    // as success. The sheet must still exist when the handler returns, because the error label is
    // updated next, so a handler that disposes of it has to use deferred deletion.
    const std::optional<QString> error = onSave_ ? onSave_(built) : std::nullopt;
    errorLabel_->setText(error.value_or(QString()));
    // A successful save also hides the message of an earlier failed one.
    errorLabel_->setVisible(error.has_value());
}

QString PresetEditorSheet::errorText() const
{
    // isHidden() reflects the label's own flag, while isVisible() would also be false whenever the
    // sheet itself isn't on screen.
    return errorLabel_->isHidden() ? QString() : errorLabel_->text();
}

// QDialog routes Escape and the window's close button here as well as Cancel. The base version
// isn't called, so the sheet stays open until the cancel handler takes it down.
void PresetEditorSheet::reject()
{
    if (onCancel_)
        onCancel_();
}
