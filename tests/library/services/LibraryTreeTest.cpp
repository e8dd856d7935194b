/*
 * Checks the LibraryTree functions that insert, place, order, find, collect, replace, remove and
 * rebase the items of a library's folder tree. The trees are built in memory from paths, and no
 * file is written. Some functions take a plain list of root items, others the library itself; with
 * the library, a change at the top level shows in its root items and their signal. Tests keep hold
 * of the folder items they put in, so they can look at the same objects after the call and tell a
 * changed item from a rebuilt one.
 */
#include "../manager/ManagerTestSupport.h"

#include "library/services/LibraryTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace library_tree_test {

using namespace managertest;

namespace {

// Nothing checks that the children's paths lie under this path, so a test has to spell them to
// match. The children are set even when the list is empty.
FileSystemItemPtr folder(const QString& path, const QList<FileSystemItemPtr>& children = {})
{
    auto node = FileSystemItem::create(path, true);
    node->setChildren(children);
    return node;
}

// An item made from a sample is listed without its extension, so "/lib/Kit/x.wav" appears as "x"
// in the name checks. Items made from a bare path keep it, as in "A.wav".
FileSystemItemPtr file(const QString& path)
{
    return FileSystemItem::create(Sample::create(path, QString("/lib")));
}

// Neither a folder nor a sample, so it shows that collecting samples passes over metadata files.
FileSystemItemPtr bankInfo(const QString& path)
{
    auto node = FileSystemItem::create(path, false);
    node->setMetadataType(MetadataFileType::squidBankInfo);
    return node;
}

// Order ignores case and compares digits by value. "b.wav" goes between "A.wav" and "C.wav", and
// "Take 9" stays ahead of "Take 10", where a plain text comparison would put "Take 10" first
// because '1' is less than '9'.
TEST(LibraryTree, insertingKeepsFileBrowserOrderAndNotifiesTheFolderOnce)
{
    const struct {
        QStringList existing;
        QString inserted;
        QStringList expected;
    } cases[] = {
        {{"A.wav", "C.wav"}, "b.wav", {"A.wav", "b.wav", "C.wav"}},
        {{"Take 9.wav"}, "Take 10.wav", {"Take 9.wav", "Take 10.wav"}},
        {{"Project10"}, "Project2", {"Project2", "Project10"}},
        {{}, "x.wav", {"x.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inserted.toStdString());
        QList<FileSystemItemPtr> children;
        for (const QString& name : c.existing)
            children << FileSystemItem::create("/lib/Kit/Deep/" + name, false);
        auto deep = folder("/lib/Kit/Deep", children);
        // The target folder sits two levels down, beside a file and another folder, so the insert
        // has to search for it.
        QList<FileSystemItemPtr> roots{file("/lib/a.wav"), folder("/lib/Kit", {deep}), folder("/lib/Other")};
        const SampleLibraryPtr library = sampleLibrary("/lib");
        library->setRootItems(roots);
        // Attached after the root items are set, so building the tree is not counted. The insert
        // works on the local list, but the library holds the same folder item and reports its
        // change.
        QSignalSpy spy(library.get(), &SampleLibrary::folderChildrenChanged);

        LibraryTree::insertTreeItem(roots, FileSystemItem::create("/lib/Kit/Deep/" + c.inserted, false), "/lib/Kit/Deep");
        EXPECT_EQ(itemNames(deep->children()), c.expected);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), "/lib/Kit/Deep");
        // The new item went into the folder and not into the top-level list as well.
        EXPECT_EQ(roots.size(), 3);
    }
}

// The parent must be a folder inside the given list. A missing folder, the library's own path,
// which is not an item in its tree, and a file's path are each ignored.
TEST(LibraryTree, insertingUnderAnUnknownParentOrTheLibraryRootChangesNothing)
{
    auto kit = folder("/lib/Kit", {file("/lib/Kit/x.wav")});
    QList<FileSystemItemPtr> roots{kit};
    for (const QString parent : {"/lib/Missing", "/lib", "/lib/Kit/x.wav"}) {
        LibraryTree::insertTreeItem(roots, file("/lib/new.wav"), parent);
        EXPECT_EQ(roots.size(), 1);
        EXPECT_EQ(itemNames(kit->children()), QStringList{"x"});
    }
}

// Unlike a plain insert, placing knows the library, so its own path means the top level. The
// trailing slash in "/lib/" makes no difference.
TEST(LibraryTree, placingUnderTheLibrarysOwnFolderSortsIntoTheTopLevel)
{
    const SampleLibraryPtr library = sampleLibrary("/lib");
    auto kit = folder("/lib/Kit");
    library->setRootItems({folder("/lib/Alpha"), kit});

    LibraryTree::placeTreeItem(library, folder("/lib/Beta"), "/lib/");
    LibraryTree::placeTreeItem(library, folder("/lib/Kit/Deep"), "/lib/Kit");
    EXPECT_EQ(itemNames(library->rootItems()), (QStringList{"Alpha", "Beta", "Kit"}));
    EXPECT_EQ(itemNames(kit->children()), QStringList{"Deep"});
}

// Items ordered ahead (off the main thread) against a folder's children are set as ordered while
// the folder still has those children; a folder changed meanwhile gets them as placeTreeItems
// would place them, the change kept.
TEST(LibraryTree, placingItemsOrderedAheadKeepsChangesMadeMeanwhile)
{
    // Runs for a nested folder and for the top level, whose children are kept in different places.
    for (const QString parent : {"/lib/Kit", "/lib"}) {
        SCOPED_TRACE(parent.toStdString());
        for (const bool changedMeanwhile : {false, true}) {
            const SampleLibraryPtr library = sampleLibrary("/lib");
            auto kit = folder("/lib/Kit", {file("/lib/Kit/b.wav"), file("/lib/Kit/d.wav")});
            library->setRootItems({folder("/lib/Alpha"), kit, file("/lib/z.wav")});
            // Given out of order, so a result in order shows that sorting took place.
            const QList<FileSystemItemPtr> added{file(parent + "/e.wav"), file(parent + "/a.wav")};
            // The snapshot has to be taken before the change below: comparing it with the folder's
            // current children is how a change is noticed.
            const QList<FileSystemItemPtr> before = LibraryTree::childrenOf(library, parent);
            QList<FileSystemItemPtr> ordered = before + added;
            LibraryTree::sortTreeItems(ordered);
            if (changedMeanwhile)
                LibraryTree::placeTreeItem(library, file(parent + "/c.wav"), parent);

            LibraryTree::placeOrderedTreeItems(library, added, parent, before, ordered);
            const QStringList names = itemNames(LibraryTree::childrenOf(library, parent));
            // Written for the case with the extra item "c"; that name is taken out again below
            // when nothing was changed meanwhile.
            const QStringList expected = parent == "/lib" ? QStringList{"a", "Alpha", "c", "e", "Kit", "z"}
                                                          : QStringList{"a", "b", "c", "d", "e"};
            QStringList shown = expected;
            if (!changedMeanwhile)
                shown.removeAll("c");
            EXPECT_EQ(names, shown);
        }
    }
    // A folder no longer in the tree takes nothing.
    const SampleLibraryPtr library = sampleLibrary("/lib");
    library->setRootItems({folder("/lib/Kit")});
    LibraryTree::placeOrderedTreeItems(library, {file("/lib/Gone/a.wav")}, "/lib/Gone", {}, {file("/lib/Gone/a.wav")});
    EXPECT_EQ(itemNames(library->rootItems()), QStringList{"Kit"});
}

// The root signal is for changes to the top-level list. An unknown path or a removal inside Kit
// sends none, and removing Kit itself sends one.
TEST(LibraryTree, removingTakesTheWholeSubtreeAndIgnoresUnknownLocations)
{
    auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    auto kit = folder("/lib/Kit", {folder("/lib/Kit/Sub", {file("/lib/Kit/Sub/x.wav")}), file("/lib/Kit/y.wav")});
    library->setRootItems({file("/lib/a.wav"), kit});
    QSignalSpy rootSpy(library.get(), &SampleLibrary::rootItemsChanged);

    LibraryTree::removeTreeItem(library, "/lib/Nowhere");
    EXPECT_EQ(rootSpy.count(), 0);

    LibraryTree::removeTreeItem(library, "/lib/Kit/Sub");
    EXPECT_EQ(itemNames(kit->children()), QStringList{"y"});
    EXPECT_EQ(rootSpy.count(), 0);

    LibraryTree::removeTreeItem(library, "/lib/Kit");
    EXPECT_EQ(itemNames(library->rootItems()), QStringList{"a"});
    EXPECT_EQ(rootSpy.count(), 1);
}

// Finding a folder by path gives null for a file's path, even when that file is in the tree, and
// for the library root, which is not among the items.
TEST(LibraryTree, lookupsFindFoldersOnlyAndCollectSamplesInTreeOrder)
{
    // The subfolder stands between two files, so the order of the collected samples tells a walk
    // in tree order from one that takes files first.
    auto bank = folder("/lib/Bank01", {bankInfo("/lib/Bank01/info.txt"), file("/lib/Bank01/b.wav"),
                                      folder("/lib/Bank01/Sub", {file("/lib/Bank01/Sub/c.wav")}),
                                      file("/lib/Bank01/d.wav")});
    const QList<FileSystemItemPtr> roots{file("/lib/a.wav"), bank};

    EXPECT_EQ(LibraryTree::findFolderItem("/lib/Bank01/Sub", roots)->url(), "/lib/Bank01/Sub");
    EXPECT_EQ(LibraryTree::findFolderItem("/lib/a.wav", roots), nullptr);
    EXPECT_EQ(LibraryTree::findFolderItem("/lib", roots), nullptr);
    // Found down the path alone: a folder whose name only starts like the path's is not on it.
    const QList<FileSystemItemPtr> near{folder("/lib/Bank0", {folder("/lib/Bank0/Sub")}), bank};
    for (const QString path : {"/lib/Bank01/Sub", "/lib/Bank01", "/lib/Bank0/Sub"}) {
        const FileSystemItemPtr found = LibraryTree::folderAt(path, near);
        ASSERT_TRUE(found) << path.toStdString();
        EXPECT_EQ(found, LibraryTree::findFolderItem(path, near));
    }
    // "/lib/Bank01/Su" is only the beginning of a folder's path; whole names have to match. The
    // others are files or the root.
    for (const QString path : {"/lib/Bank01/b.wav", "/lib/Bank01/Su", "/lib", "/lib/Bank01/Sub/c.wav"})
        EXPECT_EQ(LibraryTree::folderAt(path, near), nullptr) << path.toStdString();
    EXPECT_TRUE(LibraryTree::containsFolder(bank, "/lib/Bank01/Sub"));
    EXPECT_FALSE(LibraryTree::containsFolder(bank, "/lib/Bank01/b.wav"));
    EXPECT_FALSE(LibraryTree::containsFolder(roots.first(), "/lib/a.wav"));

    // The samples of Sub come where the folder stands, between b and d, and the bank's info file
    // is left out.
    EXPECT_EQ(sampleURLs(LibraryTree::collectSamples({bank})),
              (QStringList{"/lib/Bank01/b.wav", "/lib/Bank01/Sub/c.wav", "/lib/Bank01/d.wav"}));
    // Four in all: the top-level a, then b, c and d from the bank.
    EXPECT_EQ(sampleURLs(LibraryTree::collectSamples(roots)).size(), 4);
}

// The caller's list and the folder items are changed directly, and a replaced item takes the old
// one's index.
TEST(LibraryTree, replacingSwapsTheFirstMatchInPlace)
{
    auto kit = folder("/lib/Kit", {file("/lib/Kit/a.wav"), file("/lib/Kit/b.wav")});
    QList<FileSystemItemPtr> roots{kit, file("/lib/z.wav")};
    auto renamed = file("/lib/Kit/zz.wav");
    LibraryTree::replaceTreeItem(roots, "/lib/Kit/a.wav", renamed);
    EXPECT_EQ(kit->children()->first(), renamed);
    EXPECT_EQ(itemNames(kit->children()), (QStringList{"zz", "b"})); // the position is kept, not re-sorted
}

// Renames Kick to Drums beside a folder called Kicks. Its path also starts with "/lib/Kick", so
// replacing by bare text prefix would turn it into "/lib/Drumss".
TEST(LibraryTree, rebasingRebuildsTheRenamedFolderAndLeavesItsNamesakeAlone)
{
    auto kickSample = Sample::create("/lib/Kick/k.wav", QString("/lib"));
    auto kick = folder("/lib/Kick", {FileSystemItem::create(kickSample),
                                    folder("/lib/Kick/Bank1", {bankInfo("/lib/Kick/Bank1/INFO.TXT"),
                                                               file("/lib/Kick/Bank1/s.wav")})});
    auto kicksChild = file("/lib/Kicks/k.wav");
    auto kicks = folder("/lib/Kicks", {kicksChild});
    auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    library->setRootItems({kick, kicks});

    // The samples are made for the new paths and handed over in a map keyed by those paths, so a
    // file item is matched by where it lies after the rename.
    const auto drumsSample = Sample::create("/lib/Drums/k.wav", QString("/lib"));
    const auto bankSample = Sample::create("/lib/Drums/Bank1/s.wav", QString("/lib"));
    QSignalSpy rootSpy(library.get(), &SampleLibrary::rootItemsChanged);
    LibraryTree::rebaseTreeItems(library, "/lib/Kick", "/lib/Drums",
                            {{drumsSample->url(), drumsSample}, {bankSample->url(), bankSample}});

    // One signal for the whole rebuild, not one for each item in it.
    EXPECT_EQ(rootSpy.count(), 1);
    const auto drums = library->rootItems().at(0);
    EXPECT_EQ(drums->url(), "/lib/Drums");
    EXPECT_EQ(drums->name(), "Drums");
    EXPECT_TRUE(drums->isFolder());
    EXPECT_EQ(drums->children()->at(0)->sample(), drumsSample);
    const auto bank = drums->children()->at(1);
    EXPECT_EQ(bank->url(), "/lib/Drums/Bank1");
    // The bank's name file is found where it now lies, its name as on disk.
    EXPECT_EQ(bank->children()->at(0)->url(), "/lib/Drums/Bank1/INFO.TXT");
    EXPECT_EQ(bank->children()->at(0)->name(), "INFO.TXT");
    EXPECT_EQ(bank->children()->at(0)->metadataType(), MetadataFileType::squidBankInfo);
    EXPECT_EQ(bank->children()->at(1)->sample(), bankSample);

    // The same item objects as before, not equal copies: the neighbour was not rebuilt.
    EXPECT_EQ(library->rootItems().at(1), kicks);
    EXPECT_EQ(kicks->children()->first(), kicksChild);
}

// With an empty map there is no sample to put in place of the old one, so the folder gets its new
// path while the file item stays the same object, still with its old path.
TEST(LibraryTree, rebasingWithoutReplacementSamplesRebuildsOnlyFolders)
{
    auto oldFile = file("/lib/Kick/k.wav");
    QList<FileSystemItemPtr> roots{folder("/lib/Kick", {oldFile})};
    LibraryTree::rebaseTreeItems(roots, "/lib/Kick", "/lib/Drums", {});
    EXPECT_EQ(roots.first()->url(), "/lib/Drums");
    EXPECT_EQ(roots.first()->children()->first(), oldFile);
}

} // namespace

} // namespace library_tree_test
