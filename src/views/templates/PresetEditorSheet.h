#pragma once

#include "views/templates/PresetEditorState.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ColorSwatch;

// The sheet in which a custom template is created or edited. Save hands the template to the
// owner; the owner stores it and closes the sheet (done()), or answers with an error that the
// sheet shows while it stays open. Cancel, Escape and the window's close button only tell the
// owner, which closes the sheet.
class PresetEditorSheet : public QDialog {
    Q_OBJECT
public:
    // Returns the error to show, or nothing when the template was taken.
    using SaveHandler = std::function<std::optional<QString>(const CustomPreset&)>;

    PresetEditorSheet(std::optional<CustomPreset> preset, QSet<QString> takenIds, SaveHandler onSave,
                      std::function<void()> onCancel, QWidget* parent = nullptr);

    const std::optional<CustomPreset>& preset() const { return preset_; }
    const PresetEditorState& state() const { return state_; }

    void loadPreset();
    void save();

    QPushButton* saveButton() const { return saveButton_; }
    // Empty while no save has failed.
    QString errorText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void buildBasicInfo(QFormLayout* form);
    void buildAudio(QFormLayout* form);
    void buildStructure(QGroupBox* box);
    void buildFilename(QGroupBox* box);
    // Puts the fields' values into the controls.
    void refreshControls();
    // Shows, hides, dims and enables what depends on the flags and the types.
    void refreshDependents();

    std::optional<CustomPreset> preset_;
    QSet<QString> takenIds_;
    SaveHandler onSave_;
    std::function<void()> onCancel_;
    PresetEditorState state_;

    QLineEdit* nameField_ = nullptr;
    QComboBox* iconPicker_ = nullptr;
    QList<ColorSwatch*> swatches_;

    QCheckBox* sampleRateToggle_ = nullptr;
    QComboBox* sampleRatePicker_ = nullptr;
    QWidget* sampleRateControls_ = nullptr;
    QCheckBox* bitDepthToggle_ = nullptr;
    QComboBox* bitDepthPicker_ = nullptr;
    QComboBox* floatPicker_ = nullptr;
    QWidget* bitDepthControls_ = nullptr;
    QCheckBox* channelsToggle_ = nullptr;
    QComboBox* channelsPicker_ = nullptr;
    QWidget* channelsControls_ = nullptr;
    QCheckBox* durationToggle_ = nullptr;
    QLineEdit* durationField_ = nullptr;
    QComboBox* hardLimitPicker_ = nullptr;
    QWidget* durationControls_ = nullptr;

    QCheckBox* structureToggle_ = nullptr;
    QFormLayout* structureForm_ = nullptr;
    QWidget* structureRows_ = nullptr;
    QComboBox* structureTypePicker_ = nullptr;
    QLineEdit* parentFolderField_ = nullptr;
    QLineEdit* folderPrefixField_ = nullptr;
    QLineEdit* maxFoldersField_ = nullptr;
    QLineEdit* filesPerFolderField_ = nullptr;

    QCheckBox* filenameToggle_ = nullptr;
    QFormLayout* filenameForm_ = nullptr;
    QWidget* filenameRows_ = nullptr;
    QComboBox* filenameTypePicker_ = nullptr;
    QLineEdit* filenamePrefixField_ = nullptr;
    QLineEdit* filenameSuffixField_ = nullptr;
    QLineEdit* maxLengthField_ = nullptr;

    QLabel* errorLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};
