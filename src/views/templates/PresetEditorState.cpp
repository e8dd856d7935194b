/*
 * Converts between a stored CustomPreset and the flat fields of the editor, and derives the id of
 * a new template. loaded() turns each optional part of a preset into a flag and a value, with a
 * default where the preset has none; build() goes the other way and writes a requirement's value
 * when its flag is on. For a new template the name passes through trimmedName(), idFromName() and
 * uniqueId(), in that order.
 */
#include "views/templates/PresetEditorState.h"

#include "views/common/style/ColorNames.h"

const QStringList& PresetEditorState::availableColors()
{
    return templateColorNames();
}

const QStringList& PresetEditorState::availableIcons()
{
    static const QStringList icons{"folder.fill", "square.grid.2x2.fill", "waveform", "music.note",
                                   "speaker.wave.2.fill", "hifispeaker.fill", "pianokeys",
                                   "guitars.fill", "headphones", "mic.fill",
                                   "play.rectangle.fill", "rectangle.stack.fill"};
    return icons;
}

PresetEditorState PresetEditorState::loaded(const CustomPreset& preset)
{
    // Sections the preset lacks keep the struct's own defaults, so the fallback numbers below must
    // stay equal to the initialisers in the header.
    PresetEditorState s;
    s.name = preset.name;
    s.icon = preset.icon;
    s.color = preset.color;
    const CustomPreset::AudioRequirements& audio = preset.audio;
    s.hasSampleRate = audio.sampleRate.has_value();
    s.sampleRate = audio.sampleRate.value_or(48000);
    s.hasBitDepth = audio.bitDepth.has_value();
    s.bitDepth = audio.bitDepth.value_or(16);
    // Read even when there is no bit depth, but build() writes it only along with one.
    s.isFloat = audio.isFloat.value_or(false);
    s.hasChannels = audio.channels.has_value();
    s.channels = audio.channels.value_or(2);
    s.hasMaxDuration = audio.maxDuration.has_value();
    s.maxDuration = audio.maxDuration.value_or(30.0);
    s.durationIsHardLimit = audio.durationIsHardLimit.value_or(true);
    if (preset.structure) {
        s.hasStructure = true;
        s.structureType = preset.structure->type;
        s.parentFolder = preset.structure->parent.value_or(QString());
        s.folderPrefix = preset.structure->folderPrefix.value_or(QString());
        s.maxFolders = preset.structure->maxFolders.value_or(16);
        // build() writes this number whenever the structure is on, so a preset loaded without it
        // is saved with 128.
        s.filesPerFolder = preset.structure->filesPerFolder.value_or(128);
    }
    if (preset.filename) {
        s.hasFilenameRules = true;
        s.filenameType = preset.filename->type;
        s.filenamePrefix = preset.filename->prefix.value_or(QString());
        s.filenameSuffix = preset.filename->suffix.value_or(QString());
        s.maxFilenameLength = preset.filename->maxLength.value_or(32);
    }
    return s;
}

QString PresetEditorState::trimmedName() const
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    // The range is half open. For a name of blanks alone, begin meets end and the result is empty,
    // which canSave() refuses.
    qsizetype end = name.size();
    while (begin < end && blank(name.at(begin)))
        ++begin;
    while (end > begin && blank(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

QString PresetEditorState::idFromName(const QString& trimmedName)
{
    // Spaces must become hyphens before the filter below, which would drop them: "Kick 808!" turns
    // into "kick-808!" and then "kick-808".
    const QString lower = trimmedName.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    QString id;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-')
            id.append(c);
    }
    return id;
}

QString PresetEditorState::uniqueId(const QString& id, const QSet<QString>& takenIds)
{
    const QString base = id.isEmpty() ? QStringLiteral("template") : id;
    if (!takenIds.contains(base))
        return base;
    // Ends because the set is finite: with "pad" and "pad-2" taken, the result is "pad-3".
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!takenIds.contains(candidate))
            return candidate;
    }
}

CustomPreset PresetEditorState::build(const std::optional<CustomPreset>& editing,
                                      const QSet<QString>& takenIds) const
{
    CustomPreset preset;
    preset.name = trimmedName();
    // Renaming an edited template leaves its id alone, and takenIds is then not consulted.
    preset.id = editing ? editing->id : uniqueId(idFromName(preset.name), takenIds);
    preset.icon = icon;
    preset.color = color;

    if (hasSampleRate)
        preset.audio.sampleRate = sampleRate;
    if (hasBitDepth) {
        preset.audio.bitDepth = bitDepth;
        // Written only when true; loaded() reads an absent flag as false.
        if (isFloat)
            preset.audio.isFloat = true;
    }
    if (hasChannels)
        preset.audio.channels = channels;
    if (hasMaxDuration) {
        preset.audio.maxDuration = maxDuration;
        preset.audio.durationIsHardLimit = durationIsHardLimit;
    }

    if (hasStructure) {
        CustomPreset::FolderStructure structure;
        structure.type = structureType;
        if (!parentFolder.isEmpty())
            structure.parent = parentFolder;
        if (!folderPrefix.isEmpty())
            structure.folderPrefix = folderPrefix;
        // For other structure types the limit is left out, and loading such a preset shows 16
        // again.
        if (structureType == StructureType::numberedFolders || structureType == StructureType::namedFolders)
            structure.maxFolders = maxFolders;
        structure.filesPerFolder = filesPerFolder;
        preset.structure = structure;
    }

    if (hasFilenameRules) {
        CustomPreset::FilenameRules rules;
        rules.type = filenameType;
        // Unlike the folder prefix above, an empty prefix is still stored, because the chosen type
        // decides.
        if (filenameType == PatternType::prefixed)
            rules.prefix = filenamePrefix;
        if (filenameType == PatternType::suffixed)
            rules.suffix = filenameSuffix;
        rules.maxLength = maxFilenameLength;
        preset.filename = rules;
    }
    return preset;
}
