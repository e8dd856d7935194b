/*
 * Turns a built-in module or a custom template into a list of relative folder paths, and creates
 * those folders below a collection. Working out the paths is kept apart from making them, so a
 * template can be checked without touching the disk. Built-in layouts are fixed in code, while
 * template names are user text and have to pass isSafeName before they become path components.
 */
#include "library/manager/LibraryManager.h"

#include "model/templates/PresetManager.h"
#include "platform/FileOperations.h"
#include "platform/Printf.h"

#include <QDir>

namespace {

// Two digits are a minimum width: 7 gives 07, 100 gives 100.
QString paddedNumber(int number) { return cformat("%02d", number); }

QString join(const QString& url, const QString& relative) { return QDir(url).filePath(relative); }

// Stops at the first error and returns its text; folders made before it stay on disk.
std::optional<QString> createAll(const QString& url, const QStringList& relativePaths)
{
    for (const QString& relative : relativePaths)
        if (const FileResult failed = FileOperations::createFolders(join(url, relative)))
            return failed->text();
    return std::nullopt;
}

} // namespace

QStringList LibraryManager::moduleFolderPaths(BuiltInModule module, int count)
{
    // A count of zero or less skips the numbered folders but keeps the fixed ones, such as Wavs
    // and Recs.
    QStringList paths;
    switch (module.value()) {
    case BuiltInModule::multigrain:
        paths << QStringLiteral("Wavs") << QStringLiteral("Recs");
        for (int k = 1; k <= count; ++k)
            paths << QStringLiteral("Project") + paddedNumber(k);
        break;
    case BuiltInModule::squidSalmple:
        for (int k = 1; k <= count; ++k) {
            // ALM022 is not listed by itself, so createFolders has to make missing parents. A
            // count of 1 gives ten paths: Bank01, its channels 1 to 8, and Pool.
            const QString bank = QStringLiteral("ALM022/Bank") + paddedNumber(k);
            paths << bank;
            for (int channel = 1; channel <= 8; ++channel)
                paths << bank + QLatin1Char('/') + QString::number(channel);
        }
        paths << QStringLiteral("ALM022/Pool");
        break;
    case BuiltInModule::ericaSampleDrum:
        paths << QStringLiteral("SAMPLES");
        break;
    case BuiltInModule::radioMusic:
        for (int k = 1; k <= count; ++k)
            paths << paddedNumber(k);
        break;
    case BuiltInModule::rample: {
        // One letter covers a hundred kits: k 0 is A0, 99 is A99, 100 is B0 and 2599 is Z99. The
        // cap keeps the letter from running past Z.
        const int kits = std::min(count, 26 * 100);
        for (int k = 0; k < kits; ++k)
            paths << QChar(QLatin1Char('A').unicode() + k / 100) + QString::number(k % 100);
        break;
    }
    case BuiltInModule::blackbox:
        paths << QStringLiteral("Presets") << QStringLiteral("Samples");
        break;
    case BuiltInModule::octatrack:
        for (int k = 1; k <= count; ++k)
            paths << QStringLiteral("AUDIO/Project") + paddedNumber(k);
        break;
    case BuiltInModule::digitakt:
        paths << QStringLiteral("Samples");
        break;
    // No subfolders here: the empty list leaves just the collection's own folder.
    case BuiltInModule::morphagene:
    case BuiltInModule::generic:
        break;
    }
    return paths;
}

std::optional<QStringList> LibraryManager::presetFolderPaths(const QString& presetId, int count, QString* error)
{
    using Type = CustomPreset::FolderStructure::StructureType;
    const std::optional<CustomPreset> preset = PresetManager::shared().preset(presetId);
    // An unknown template or one without a structure is no error: the list is empty, and no value
    // is returned only for a refused name.
    if (!preset || !preset->structure)
        return QStringList();
    const CustomPreset::FolderStructure& structure = *preset->structure;
    // The template's maximum can lower the count but not raise it: 20 asked with a maximum of 16
    // gives 16, with 30 it stays 20.
    const int folders = std::min(structure.maxFolders.value_or(count), count);

    // Template texts become path components: none may name a place outside the collection.
    auto refuse = [error](const QString& name) -> std::optional<QStringList> {
        if (error)
            *error = QStringLiteral("Invalid folder name in template: \"%1\"").arg(name);
        // Paths gathered before the bad name are dropped with it, so a caller never gets half a
        // template.
        return std::nullopt;
    };

    QStringList paths;
    switch (structure.type) {
    case Type::singleFolder:
        if (structure.parent) {
            if (!FileOperations::isSafeName(*structure.parent))
                return refuse(*structure.parent);
            paths << *structure.parent;
        }
        break;
    case Type::numberedFolders:
        // These names are digits only, so they need no check; a parent or prefix in the template
        // has no effect here.
        for (int k = 1; k <= folders; ++k)
            paths << paddedNumber(k);
        break;
    case Type::namedFolders: {
        QString base;
        if (structure.parent) {
            if (!FileOperations::isSafeName(*structure.parent))
                return refuse(*structure.parent);
            // The parent is checked before the slash is added, as a single path component.
            base = *structure.parent + QLatin1Char('/');
        }
        const QString prefix = structure.folderPrefix.value_or(QString());
        for (int k = 1; k <= folders; ++k) {
            // With parent Kits, prefix Kit, two folders and a special folder Extra, the list is
            // Kits/Kit01, Kits/Kit02, Kits/Extra. The check covers the finished name, prefix and
            // number together.
            const QString name = prefix + paddedNumber(k);
            if (!FileOperations::isSafeName(name))
                return refuse(name);
            paths << base + name;
        }
        for (const QString& special : structure.specialFolders.value_or(QStringList())) {
            if (!FileOperations::isSafeName(special))
                return refuse(special);
            paths << base + special;
        }
        break;
    }
    case Type::flat:
    case Type::any:
        break;
    }
    return paths;
}

std::optional<QString> LibraryManager::createModuleFolders(BuiltInModule module, const QString& url, int count)
{
    return createAll(url, moduleFolderPaths(module, count));
}

std::optional<QString> LibraryManager::createPresetFolders(const QString& presetId, const QString& url, int count)
{
    QString error;
    // The whole list is worked out before the first folder is made, so a refused name leaves
    // nothing behind on disk.
    const std::optional<QStringList> paths = presetFolderPaths(presetId, count, &error);
    if (!paths)
        return error;
    return createAll(url, *paths);
}
