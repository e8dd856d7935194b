/*
 * Finds, adds, removes, replaces and moves nodes in a library's folder tree. Nodes are shared
 * pointers but their child lists are edited as copies: a function takes a folder's list, changes
 * it and sets it back on the folder, the deepest level first. The overloads taking a library do
 * the same with its root items and set those back last. Insertions reach their parent through
 * changeChildren and leave the changed list sorted, while replacing and rebasing keep each node's
 * position.
 */
#include "library/services/LibraryTree.h"

#include "platform/FinderOrder.h"

#include <QDir>

#include <algorithm>
#include <functional>

namespace {

// The new path of `path` when it lies in or under the folder oldPrefix, else none.
std::optional<QString> rebasedPath(const QString& path, const QString& oldPrefix, const QString& newPrefix)
{
    // The equal case goes first: past it, a path that starts with oldPrefix is longer than it, so
    // the character read at oldPrefix.size() is in range.
    if (path == oldPrefix)
        return newPrefix;
    // With "/a/Kit" moved to "/a/Drums", "/a/Kit/x.wav" has a slash at index 6 and becomes
    // "/a/Drums" + "/x.wav". "/a/Kit2/x.wav" has '2' there and is left alone.
    if (path.startsWith(oldPrefix) && path.at(oldPrefix.size()) == u'/')
        return newPrefix + path.mid(oldPrefix.size());
    return std::nullopt;
}

// Has `change` make the new children of the folder node at parentURL, anywhere below the top
// level, from its present ones.
// Only the folders on the way down are set again: each folder set is counted again, and a
// walk through every folder would count the whole library for one folder's change.
bool changeChildren(QList<FileSystemItemPtr>& items, const QString& parentURL,
                    const std::function<void(QList<FileSystemItemPtr>&)>& change)
{
    for (const FileSystemItemPtr& node : items) {
        if (!node->isFolder())
            continue;
        if (node->url() == parentURL) {
            // A folder whose children are not listed starts from an empty list, and counts as
            // listed once the result is set.
            QList<FileSystemItemPtr> children = node->children().value_or(QList<FileSystemItemPtr>{});
            change(children);
            node->setChildren(children);
            return true;
        }
        // The added slash keeps out a sibling whose name is only a prefix: on the way to
        // "/a/Kit2/Sub" the node "/a/Kit2" is entered and "/a/Kit" is not.
        if (node->children() && !node->children()->isEmpty() && parentURL.startsWith(node->url() + u'/')) {
            QList<FileSystemItemPtr> children = *node->children();
            // True travels back up so that each folder on the way sets its list again; on false
            // the unchanged copy is dropped and the next sibling is tried.
            if (changeChildren(children, parentURL, change)) {
                node->setChildren(children);
                return true;
            }
        }
    }
    return false;
}

// Both paths are cleaned, so "/a/Lib/" and "/a/Lib" are the same folder here. The searches through
// nodes compare the strings as they stand.
bool isLibraryFolder(const SampleLibraryPtr& library, const QString& url)
{
    return QDir::cleanPath(url) == QDir::cleanPath(library->url());
}

} // namespace

namespace LibraryTree {

void sortTreeItems(QList<FileSystemItemPtr>& items)
{
    // The order holds indices into the present list: 2, 0, 1 puts the third item first. It is
    // complete before the first move, since the names are read from the nodes and a moved-from
    // slot is null.
    const std::vector<size_t> order = finderOrder(
        size_t(items.size()), [&items](size_t i) -> const QString& { return items.at(qsizetype(i))->name(); });
    QList<FileSystemItemPtr> sorted;
    sorted.reserve(items.size());
    // Moved, not copied: each copy of a node's pointer is an atomic count on memory that the
    // worker which made the node left cold, a cost that shows with tens of thousands of nodes.
    for (const size_t i : order)
        sorted.append(std::move(items[qsizetype(i)]));
    items = std::move(sorted);
}

// Searches the whole tree depth first and gives the first match, or null. Unlike folderAt, it also
// finds a folder whose children are not listed.
FileSystemItemPtr findFolderItem(const QString& url, const QList<FileSystemItemPtr>& items)
{
    for (const FileSystemItemPtr& item : items) {
        if (item->isFolder() && item->url() == url)
            return item;
        if (item->children())
            if (FileSystemItemPtr found = findFolderItem(url, *item->children()))
                return found;
    }
    return nullptr;
}

FileSystemItemPtr folderAt(const QString& path, const QList<FileSystemItemPtr>& items)
{
    const QList<FileSystemItemPtr>* level = &items;
    while (level) {
        const QList<FileSystemItemPtr>* next = nullptr;
        for (const FileSystemItemPtr& item : *level) {
            if (!item || !item->isFolder() || !item->children())
                continue;
            if (item->id() == path)
                return item;
            // The search goes down the first folder that leads to the path and never comes back up
            // to its siblings. An equal path has returned above, so the character read lies inside
            // the path.
            if (path.startsWith(item->id()) && path.at(item->id().size()) == u'/') {
                next = &*item->children();
                break;
            }
        }
        // Stays null when no folder on this level leads further, which ends the loop.
        level = next;
    }
    return nullptr;
}

QList<SamplePtr> collectSamples(const QList<FileSystemItemPtr>& items)
{
    QList<SamplePtr> samples;
    for (const FileSystemItemPtr& item : items) {
        if (item->sample())
            samples.append(item->sample());
        if (item->children())
            samples.append(collectSamples(*item->children()));
    }
    return samples;
}

// An unknown parentURL leaves the tree as it was, without a sign to the caller. Nodes already
// there with the same URL are kept beside the added ones.
void insertTreeItems(QList<FileSystemItemPtr>& items, const QList<FileSystemItemPtr>& added, const QString& parentURL)
{
    changeChildren(items, parentURL, [&added](QList<FileSystemItemPtr>& children) {
        children.append(added);
        sortTreeItems(children);
    });
}

void insertTreeItem(QList<FileSystemItemPtr>& items, const FileSystemItemPtr& item,
                    const QString& parentURL)
{
    insertTreeItems(items, {item}, parentURL);
}

void insertTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item,
                    const QString& parentURL)
{
    QList<FileSystemItemPtr> roots = library->rootItems();
    insertTreeItem(roots, item, parentURL);
    library->setRootItems(roots);
}

void placeTreeItems(const SampleLibraryPtr& library, const QList<FileSystemItemPtr>& added, const QString& parentURL)
{
    QList<FileSystemItemPtr> items = library->rootItems();
    // changeChildren never edits the list it is first given, so items for the library's own folder
    // have to be added to the root list here.
    if (!isLibraryFolder(library, parentURL)) {
        insertTreeItems(items, added, parentURL);
    } else {
        items.append(added);
        sortTreeItems(items);
    }
    library->setRootItems(items);
}

// An empty result does not tell an empty folder from one that is unlisted or absent.
QList<FileSystemItemPtr> childrenOf(const SampleLibraryPtr& library, const QString& parentURL)
{
    if (isLibraryFolder(library, parentURL))
        return library->rootItems();
    const FileSystemItemPtr folder = findFolderItem(parentURL, library->rootItems());
    return folder ? folder->children().value_or(QList<FileSystemItemPtr>{}) : QList<FileSystemItemPtr>{};
}

void placeOrderedTreeItems(const SampleLibraryPtr& library, const QList<FileSystemItemPtr>& added,
                           const QString& parentURL, const QList<FileSystemItemPtr>& before,
                           const QList<FileSystemItemPtr>& ordered)
{
    // Nodes are compared as pointers: a node's name never changes, so the same nodes sort alike.
    if (childrenOf(library, parentURL) != before) {
        // If `before` was A, C and D has arrived since, setting the prepared A, B, C would drop D.
        // Placing B into the present children keeps it.
        placeTreeItems(library, added, parentURL);
        return;
    }
    QList<FileSystemItemPtr> items = library->rootItems();
    if (!isLibraryFolder(library, parentURL))
        changeChildren(items, parentURL, [&ordered](QList<FileSystemItemPtr>& children) { children = ordered; });
    else
        items = ordered;
    library->setRootItems(items);
}

void placeTreeItem(const SampleLibraryPtr& library, const FileSystemItemPtr& item, const QString& parentURL)
{
    placeTreeItems(library, {item}, parentURL);
}

// Removes the first node with the URL on this level, file or folder, and looks deeper only when
// there is none.
void removeTreeItem(QList<FileSystemItemPtr>& items, const QString& url)
{
    const auto match = std::find_if(items.begin(), items.end(),
                                    [&](const FileSystemItemPtr& node) { return node->url() == url; });
    if (match != items.end()) {
        items.erase(match);
        return;
    }
    // The recursion reports nothing back, so the search goes on through all the folders of this
    // level and sets each non-empty one again, whether or not a node was removed from it.
    for (const FileSystemItemPtr& node : items) {
        if (node->isFolder() && node->children() && !node->children()->isEmpty()) {
            QList<FileSystemItemPtr> children = *node->children();
            removeTreeItem(children, url);
            node->setChildren(children);
        }
    }
}

void removeTreeItem(const SampleLibraryPtr& library, const QString& url)
{
    QList<FileSystemItemPtr> roots = library->rootItems();
    removeTreeItem(roots, url);
    library->setRootItems(roots);
}

void replaceTreeItem(QList<FileSystemItemPtr>& items, const QString& url,
                     const FileSystemItemPtr& item)
{
    for (FileSystemItemPtr& node : items) {
        if (node->url() == url) {
            // The new node takes the old one's position; the list is not sorted again.
            node = item;
            return;
        }
        if (node->children() && !node->children()->isEmpty()) {
            QList<FileSystemItemPtr> children = *node->children();
            replaceTreeItem(children, url, item);
            node->setChildren(children);
        }
    }
}

void replaceTreeItem(const SampleLibraryPtr& library, const QString& url,
                     const FileSystemItemPtr& item)
{
    QList<FileSystemItemPtr> roots = library->rootItems();
    replaceTreeItem(roots, url, item);
    library->setRootItems(roots);
}

// The item itself counts as well as everything below it. A file with the same URL does not match,
// and a null item contains nothing.
bool containsFolder(const FileSystemItemPtr& item, const QString& url)
{
    if (!item)
        return false;
    if (item->isFolder() && item->url() == url)
        return true;
    if (item->children())
        for (const FileSystemItemPtr& child : *item->children())
            if (containsFolder(child, url))
                return true;
    return false;
}

void rebaseTreeItems(QList<FileSystemItemPtr>& items, const QString& oldPrefix,
                     const QString& newPrefix, const QHash<QString, SamplePtr>& samplesByPath)
{
    for (FileSystemItemPtr& node : items) {
        const std::optional<QString> newPath = rebasedPath(node->url(), oldPrefix, newPrefix);
        if (!newPath) {
            // A folder outside the old prefix may still hold the moved one further down, so its
            // children are searched too.
            if (node->isFolder() && node->children() && !node->children()->isEmpty()) {
                QList<FileSystemItemPtr> children = *node->children();
                rebaseTreeItems(children, oldPrefix, newPrefix, samplesByPath);
                node->setChildren(children);
            }
            continue;
        }
        if (node->isFolder()) {
            QList<FileSystemItemPtr> children = node->children().value_or(QList<FileSystemItemPtr>{});
            // The children are rebased while their URLs still carry the old prefix, then handed to
            // a new folder node created at the new path.
            rebaseTreeItems(children, oldPrefix, newPrefix, samplesByPath);
            FileSystemItemPtr folder = FileSystemItem::create(*newPath, true);
            folder->setChildren(children);
            node = folder;
        } else if (node->sample()) {
            // The map is keyed by the new path: the node of "/a/Kit/x.wav" is looked up as
            // "/a/Drums/x.wav". Without an entry the old node stays.
            if (const SamplePtr sample = samplesByPath.value(*newPath))
                node = FileSystemItem::create(sample);
        } else if (node->metadataType()) {
            // A bank's name file: the bank-name editor writes to the node's location, which
            // must be where the file now is.
            FileSystemItemPtr moved = FileSystemItem::create(*newPath, false);
            moved->setMetadataType(node->metadataType());
            node = moved;
        }
    }
}

void rebaseTreeItems(const SampleLibraryPtr& library, const QString& oldPrefix,
                     const QString& newPrefix, const QHash<QString, SamplePtr>& samplesByPath)
{
    QList<FileSystemItemPtr> roots = library->rootItems();
    rebaseTreeItems(roots, oldPrefix, newPrefix, samplesByPath);
    library->setRootItems(roots);
}

} // namespace LibraryTree
