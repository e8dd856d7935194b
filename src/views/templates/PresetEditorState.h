#pragma once

#include "model/templates/CustomPreset.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The template editor's fields: one per control, with the defaults a new template starts from.
// Values stay while a requirement is switched off and count again once it is back on.
struct PresetEditorState {
    using StructureType = CustomPreset::FolderStructure::StructureType;
    using PatternType = CustomPreset::FilenameRules::PatternType;

    QString name;
    QString icon = QStringLiteral("folder.fill");
    QString color = QStringLiteral("blue");
    bool hasSampleRate = false;
    double sampleRate = 48000;
    bool hasBitDepth = false;
    int bitDepth = 16;
    bool isFloat = false;
    bool hasChannels = false;
    int channels = 2;
    bool hasMaxDuration = false;
    double maxDuration = 30.0;
    bool durationIsHardLimit = true;
    bool hasStructure = false;
    StructureType structureType = StructureType::any;
    QString parentFolder;
    QString folderPrefix;
    int maxFolders = 16;
    int filesPerFolder = 128;
    bool hasFilenameRules = false;
    PatternType filenameType = PatternType::any;
    QString filenamePrefix;
    QString filenameSuffix;
    int maxFilenameLength = 32;

    static const QStringList& availableColors();
    static const QStringList& availableIcons();

    // The fields filled from a template being edited.
    static PresetEditorState loaded(const CustomPreset& preset);

    // The name with leading and trailing spaces and tabs removed (line breaks stay).
    QString trimmedName() const;
    bool canSave() const { return !trimmedName().isEmpty(); }

    // The template the fields describe. An edited template keeps its id; a new one takes its
    // id from the name, made unique among takenIds.
    CustomPreset build(const std::optional<CustomPreset>& editing, const QSet<QString>& takenIds) const;

    // Lower case, each space a "-", then only a-z, 0-9 and "-" kept ("Bass & Keys" gives
    // "bass--keys"); may be empty.
    static QString idFromName(const QString& trimmedName);
    // An empty id becomes "template"; a taken one gets "-2", "-3", … until it is free.
    static QString uniqueId(const QString& id, const QSet<QString>& takenIds);
};
