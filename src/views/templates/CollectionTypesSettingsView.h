#pragma once

#include "model/templates/CustomPreset.h"
#include "views/templates/PresetEditorSheet.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AdaptiveGrid;
class CustomPresetCard;
class PresetManager;

// The Templates pane: the built-in modules as read-only tiles, and the user's custom templates
// as cards that can be created, selected, edited and deleted.
class CollectionTypesSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit CollectionTypesSettingsView(PresetManager& store, QWidget* parent = nullptr);
    CollectionTypesSettingsView();

    const std::optional<QString>& selectedPresetId() const { return selectedPresetId_; }
    bool showingNewPresetSheet() const { return newSheet_ != nullptr; }
    // The template whose edit sheet is open.
    std::optional<CustomPreset> presetToEdit() const;
    // The open sheet, new or edit.
    PresetEditorSheet* openSheet() const;

    QList<QWidget*> moduleTiles() const;
    QList<CustomPresetCard*> cards() const;
    bool showsEmptyState() const;

    void showNewPresetSheet();

private:
    void rebuildCards();
    void select(const std::optional<QString>& id);
    void editPreset(const CustomPreset& preset);
    void deletePreset(const QString& id);
    QSet<QString> takenIds() const;

    PresetManager& store_;
    std::optional<QString> selectedPresetId_;
    QPointer<PresetEditorSheet> newSheet_;
    QPointer<PresetEditorSheet> editSheet_;

    AdaptiveGrid* moduleGrid_;
    AdaptiveGrid* cardGrid_;
    QWidget* emptyState_;
};
