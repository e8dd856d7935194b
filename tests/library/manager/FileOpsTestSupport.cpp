/*
 * Gives the manager tests ways to capture a folder's contents, build an analysed library from
 * disk, look into its tree, and step through undo and redo. A library is built in two stages,
 * folders first and files through the import path, so that its samples are placed and analysed as
 * in normal use. Lookups compare full paths exactly. Undo and redo wait for the opposite step to
 * be registered, because file work may finish after the command returns.
 */
#include "FileOpsTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace managertest {

// Maps each path relative to root to its bytes. Folders get a marker value, so an empty folder
// also counts in a comparison.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included, so stray temporary files are not overlooked.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(root).relativeFilePath(path),
                     QFileInfo(path).isDir() ? QByteArray("<folder>")
                                             : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>")));
    }
    return files;
}

namespace {
// Folder nodes for every folder below `folder`; the files are listed for importing.
QList<FileSystemItemPtr> folderNodes(const QString& folder, QList<QString>& files)
{
    QList<FileSystemItemPtr> nodes;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isDir()) {
            auto node = FileSystemItem::create(entry.filePath(), true);
            // The same list is passed down, so it collects the files of the whole tree while each
            // call returns just its own level of folders.
            node->setChildren(folderNodes(entry.filePath(), files));
            nodes.append(node);
        } else {
            files.append(entry.filePath());
        }
    }
    return nodes;
}
} // namespace

SampleLibraryPtr libraryOf(LibraryManager& manager, const QString& root, CollectionType type)
{
    auto library = SampleLibrary::create(root, std::nullopt, type);
    QList<QString> files;
    QList<FileSystemItemPtr> nodes = folderNodes(root, files);
    LibraryTree::sortTreeItems(nodes);
    // The folder nodes have to be in place before the import, which sorts the files into them.
    library->setRootItems(nodes);
    // Files are placed in the tree and analysed as imported files are.
    QCoro::waitFor(manager.addImportedFiles(files, library));
    return library;
}

// Gives null when no sample has exactly this path, which lets callers wait for one to appear.
SamplePtr sampleAt(const SampleLibraryPtr& library, const QString& path)
{
    for (const auto& sample : library->samples())
        if (sample->url() == path)
            return sample;
    return nullptr;
}

namespace {
// Searches depth first. Items without a child list are compared but not entered.
FileSystemItemPtr findNode(const QList<FileSystemItemPtr>& items, const QString& path)
{
    for (const auto& item : items) {
        if (item->url() == path)
            return item;
        if (item->children())
            if (auto found = findNode(*item->children(), path))
                return found;
    }
    return nullptr;
}
} // namespace

QStringList childNames(const SampleLibraryPtr& library, const QString& folder)
{
    QList<FileSystemItemPtr> items = library->rootItems();
    // The root folder has no node of its own; its children are the root items.
    if (folder != library->url()) {
        const auto node = findNode(items, folder);
        // The marker tells a folder missing from the tree apart from one that is there but empty.
        if (!node || !node->children())
            return {"<no folder node>"};
        items = *node->children();
    }
    QStringList names;
    // Folders end in a slash, so a folder and a file of the same name stay distinct.
    for (const auto& item : items)
        names << QFileInfo(item->url()).fileName() + (item->isFolder() ? "/" : "");
    return names;
}

namespace {
void replay(LibraryManager& manager, void (UndoManager::*command)(), const std::function<bool()>& done)
{
    // The spy has to exist before the command runs, or changes made during the command would be
    // missed.
    QSignalSpy changes(manager.undoManager(), &UndoManager::stateChanged);
    (manager.undoManager()->*command)();
    manager.updateUndoState();
    // Changes up to this point belong to the command itself. The wait below needs at least one
    // more, which signals that the opposite step has been registered, and also the caller's
    // condition if one was given.
    const int replayed = int(changes.count());
    ASSERT_TRUE(waitUntil([&] { return changes.count() > replayed && (!done || done()); }))
        << "the inverse never registered";
}
} // namespace

void undo(LibraryManager& manager, const std::function<bool()>& done) { replay(manager, &UndoManager::undo, done); }
void redo(LibraryManager& manager, const std::function<bool()>& done) { replay(manager, &UndoManager::redo, done); }

} // namespace managertest
