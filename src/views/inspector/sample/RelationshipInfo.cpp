/*
 * Turns an absolute path into a record that can be shown as a library name and a path inside it,
 * or as parent folder and file name when no library holds it.
 */
#include "views/inspector/sample/RelationshipInfo.h"

#include <QFileInfo>

RelationshipInfo RelationshipInfo::make(const QString& path, bool exists, const QList<SampleLibraryPtr>& libraries)
{
    RelationshipInfo info;
    info.id = QUuid::createUuid();
    info.path = path;
    info.exists = exists;
    for (const SampleLibraryPtr& library : libraries) {
        const QString root = library->url();
        // Equality is tested first because path.at(root.size()) needs a character after the root.
        const bool holds = path == root
            || (path.startsWith(root) && (root.endsWith(QLatin1Char('/')) || path.at(root.size()) == QLatin1Char('/')));
        if (!holds)
            continue;
        // With root "/M/Drums", "/M/Drums/Kits/Snare.wav" leaves "/Kits/Snare.wav", stored as
        // "Kits/Snare.wav".
        QString relative = path.mid(root.size());
        if (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        info.libraryName = library->name();
        info.relativePath = relative;
        return info;
    }
    const QFileInfo file(path);
    info.relativePath = QFileInfo(file.path()).fileName() + QLatin1Char('/') + file.fileName();
    return info;
}

QString RelationshipInfo::locationText() const
{
    return libraryName ? *libraryName + QStringLiteral(": /") + relativePath : relativePath;
}

QString RelationshipInfo::fileName() const { return QFileInfo(path).fileName(); }
