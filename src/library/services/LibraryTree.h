#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"

#include <QHash>
#include <QList>
#include <QString>

// Edits of a library's folder tree in place, with no state of their own. A list edited below
// the top is set back on its folder node (whose observers hear of it); the caller sets an edited
// top level back on the library, or uses the overloads taking the library.
namespace LibraryTree {

FileSystemItemPtr findFolderItem(const QString& url, const QList<FileSystemItemPtr>& items);
// The folder node at the path, looked for down only the folders whose paths lead to it (not
// through every node): cheap enough for each change of a large tree. A folder whose children are
// not listed is passed over.
FileSystemItemPtr folderAt(const QString& path, const QList<FileSystemItemPtr>& items);
// Depth first, each node's own sample before its children's.
QList<SamplePtr> collectSamples(const QList<FileSystemItemPtr>& items);
// Adds under the folder node at parentURL, anywhere in the tree, keeping its children in
// file-browser order; never adds to the top level of `items`.
void insertTreeItem(QList<FileSystemItemPtr>& items, const FileSystemItemPtr& item, const QString& parentURL);
void insertTreeItems(QList<FileSystemItemPtr>& items, const QList<FileSystemItemPtr>& added, const QString& parentURL);
void insertTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item, const QString& parentURL);
// Under the folder node at parentURL, or at the library's top level for its own folder.
void placeTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item, const QString& parentURL);
// Several items under one folder in one change of the tree.
void placeTreeItems(const SampleLibraryPtr& library, const QList<FileSystemItemPtr>& added, const QString& parentURL);
// The children of the folder at parentURL as they stand: the library's top level for its own
// folder, none for a folder not in the tree.
QList<FileSystemItemPtr> childrenOf(const SampleLibraryPtr& library, const QString& parentURL);
// placeTreeItems with its sorting done ahead, off the main thread for a large drop: `ordered` is
// `before` (what childrenOf gave) and `added`, sorted. A folder whose children are no longer
// `before` has `added` placed as placeTreeItems places them.
void placeOrderedTreeItems(const SampleLibraryPtr& library, const QList<FileSystemItemPtr>& added,
                           const QString& parentURL, const QList<FileSystemItemPtr>& before,
                           const QList<FileSystemItemPtr>& ordered);
void removeTreeItem(QList<FileSystemItemPtr>& items, const QString& url);
void removeTreeItem(const SampleLibraryPtr& library, const QString& url);
void replaceTreeItem(QList<FileSystemItemPtr>& items, const QString& url, const FileSystemItemPtr& item);
void replaceTreeItem(const SampleLibraryPtr& library, const QString& url, const FileSystemItemPtr& item);
bool containsFolder(const FileSystemItemPtr& item, const QString& url);
// After a folder moved from oldPrefix to newPrefix on disk: nodes below it are rebuilt at
// their new locations, file nodes around the replacement samples of samplesByPath.
void rebaseTreeItems(QList<FileSystemItemPtr>& items, const QString& oldPrefix, const QString& newPrefix,
                     const QHash<QString, SamplePtr>& samplesByPath);
void rebaseTreeItems(const SampleLibraryPtr& library, const QString& oldPrefix, const QString& newPrefix,
                     const QHash<QString, SamplePtr>& samplesByPath);
// Stable, by name in file-browser order: the order a scan lists each folder in.
void sortTreeItems(QList<FileSystemItemPtr>& items);

} // namespace LibraryTree
