/*
 * Puts each incoming file into a new folder named by a UUID, so that equal file names never
 * collide. copyIn and writeIn make such files without an owner; add hands one to an object, whose
 * destructor deletes the folder.
 */
#include "platform/TemporaryCopies.h"

#include "platform/FileOperations.h"
#include "platform/PathNames.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>

namespace {

// A folder name no other copy has; not yet made.
QString newFolder()
{
    return QDir(TemporaryFiles::workingFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

TemporaryCopies::~TemporaryCopies()
{
    for (const QString& folder : folders_)
        QDir(folder).removeRecursively();
}

std::optional<QString> TemporaryCopies::copyIn(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    if (!FileOperations::isSafeName(name))
        return std::nullopt;
    const QString folder = newFolder();
    const QString copy = QDir(folder).filePath(name);
    // Both calls return a failure, so true means failed, and the copy is not tried without its
    // folder. Either way the folder is removed with whatever was begun.
    if (FileOperations::createFolders(folder) || FileOperations::copyFile(file, copy, FileOperations::Existing::keep)) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    return copy;
}

std::variant<QString, FileError> TemporaryCopies::writeIn(const QString& name, const QByteArray& bytes)
{
    if (!FileOperations::isSafeName(name))
        return FileError(EINVAL);
    const QString folder = newFolder();
    const QString path = QDir(folder).filePath(name);
    FileResult failure = FileOperations::createFolders(folder);
    if (!failure)
        failure = FileOperations::writeFileReplacing(path, bytes);
    if (failure) {
        QDir(folder).removeRecursively();
        return *failure;
    }
    return path;
}

// Records the parent folder, which the destructor deletes with all its contents: a path not made
// by copyIn or writeIn would lose its neighbours too.
void TemporaryCopies::add(const QString& copyPath)
{
    folders_ << PathNames::cleanParent(copyPath);
}
