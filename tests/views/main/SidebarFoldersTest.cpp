#include "views/main/sidebar/FlattenedFolder.h"

#include "model/library/SampleLibrary.h"
#include "model/validation/SampleValidation.h"
#include "support/WalkedCounts.h"
#include "support/LibrarySamples.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <thread>

namespace {

// Trees built in memory, the way a scan leaves them.
FileSystemItemPtr folder(const QString& path, const QList<FileSystemItemPtr>& children = {})
{
    FileSystemItemPtr item = FileSystemItem::create(path, true);
    item->setChildren(children);
    return item;
}

FileSystemItemPtr file(const QString& path, const std::function<void(Sample&)>& state = {})
{
    SamplePtr sample = Sample::create(path);
    if (state)
        state(*sample);
    return FileSystemItem::create(sample);
}

std::function<void(Sample&)> analysed(QList<ValidationIssue> issues)
{
    return [issues](Sample& sample) {
        sample.setValidation(SampleValidation(issues));
        sample.setIsAnalyzed(true);
    };
}

struct Listed {
    QString id;
    int level;
    bool hasSubfolders;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out)
{
    *out << listed.id.toStdString() << "@" << listed.level << (listed.hasSubfolders ? "+" : "");
}

std::vector<Listed> listed(const QList<FileSystemItemPtr>& items, const QSet<QString>& expanded)
{
    QList<FlattenedFolder> result;
    FolderCounts counts;
    flattenFolders(items, 0, expanded, counts, result);
    std::vector<Listed> out;
    for (const FlattenedFolder& entry : result)
        out.push_back({entry.folder->id(), entry.indentLevel, entry.hasSubfolders});
    return out;
}

} // namespace

TEST(SidebarFoldersTest, ListsVisibleFoldersDepthFirstInTreeOrder)
{
    //  /A (A1 (A1x), A2, a.wav)   /B (b.wav)   /c.wav   /E (children none)
    FileSystemItemPtr e = FileSystemItem::create("/E", true);
    e->setChildren(std::nullopt);
    const QList<FileSystemItemPtr> root{
        folder("/A", {folder("/A/A1", {folder("/A/A1/A1x")}), folder("/A/A2"), file("/A/a.wav")}),
        folder("/B", {file("/B/b.wav")}),
        file("/c.wav"),
        e,
    };

    EXPECT_EQ(listed(root, {}),
              (std::vector<Listed>{{"/A", 0, true}, {"/B", 0, false}, {"/E", 0, false}}));
    EXPECT_EQ(listed(root, {"/A"}), (std::vector<Listed>{{"/A", 0, true},
                                                         {"/A/A1", 1, true},
                                                         {"/A/A2", 1, false},
                                                         {"/B", 0, false},
                                                         {"/E", 0, false}}));
    // A folder inside a collapsed one stays hidden whatever its own membership; ids of folders
    // that do not exist change nothing.
    EXPECT_EQ(listed(root, {"/A/A1", "/gone"}), listed(root, {}));
    EXPECT_EQ(listed(root, {"/A", "/A/A1"})[2], (Listed{"/A/A1/A1x", 2, false}));

    EXPECT_TRUE(listed({file("/x.wav"), file("/y.wav")}, {"/x.wav"}).empty()) << "files are never rows";
}

TEST(SidebarFoldersTest, FolderCountsCoverTheWholeSubtreeExpandedOrNot)
{
    const auto valid = analysed({});
    const auto convertible = analysed({ValidationIssue::wrongChannelCount(2, 1)});
    const QList<FileSystemItemPtr> root{
        folder("/A", {file("/A/1.wav", valid),
                      folder("/A/B", {file("/A/B/2.wav"), folder("/A/B/C", {file("/A/B/C/3.wav", convertible)})}),
                      folder("/A/D", {file("/A/D/4.wav", valid)})}),
        folder("/Z", {file("/Z/5.wav", valid)}),
    };
    const StatusCounts a{2, 1, 0, 1};
    EXPECT_EQ(walkedCounts(root[0]), a);

    // Expanded folders add up their listed children; collapsed ones count their subtree: both
    // must give the same as counting each folder on its own.
    for (const QSet<QString>& expanded :
         {QSet<QString>{}, QSet<QString>{"/A"}, QSet<QString>{"/A", "/A/B"}, QSet<QString>{"/A", "/A/B", "/A/B/C"}}) {
        QList<FlattenedFolder> result;
        FolderCounts counts;
        flattenFolders(root, 0, expanded, counts, result);
        for (const FlattenedFolder& entry : result)
            EXPECT_EQ(entry.stats, walkedCounts(entry.folder)) << entry.folder->id().toStdString();
        EXPECT_EQ(result.first().stats, a);
    }
}

// A folder whose children changed where its library could not hear (the node joined another
// library's tree) is met while its parent's subfolders are walked: everything is counted again
// there, and the walk goes on over the parent's remaining subfolders.
TEST(SidebarFoldersTest, AFolderChangedUnheardMidWalkIsCountedAfreshAndTheWalkGoesOn)
{
    const auto valid = analysed({});
    const FileSystemItemPtr x = folder("/A/X", {file("/A/X/1.wav", valid)});
    const QList<FileSystemItemPtr> root{
        folder("/A", {x, folder("/A/Y", {file("/A/Y/2.wav", valid)}), folder("/A/Z", {file("/A/Z/3.wav")})})};
    const SampleLibraryPtr library = SampleLibrary::create("/", std::nullopt, BuiltInModule::generic);
    const SampleLibraryPtr other = SampleLibrary::create("/A", std::nullopt, BuiltInModule::generic);
    library->setRootItems(root);
    const QSet<QString> expanded{"/A"};
    QList<FlattenedFolder> result;
    flattenFolders(root, 0, expanded, library->counts(), result);
    other->setRootItems({x});
    x->setChildren(QList<FileSystemItemPtr>{file("/A/X/1.wav", valid), file("/A/X/4.wav"), folder("/A/X/W")});

    for (int listing = 0; listing < 2; ++listing) {
        result.clear();
        flattenFolders(root, 0, expanded, library->counts(), result);
        QStringList ids;
        for (const FlattenedFolder& entry : result)
            ids << entry.folder->id();
        ASSERT_EQ(ids, (QStringList{"/A", "/A/X", "/A/Y", "/A/Z"}));
        // The parent's row was made before the change was met; the next listing has it too.
        for (qsizetype i = listing == 0 ? 1 : 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].stats, walkedCounts(result[i].folder)) << ids[i].toStdString();
            EXPECT_EQ(result[i].hasSubfolders, i <= 1) << ids[i].toStdString();
        }
    }
}

namespace {

// A seeded tree of folders narrower and wider than the counts' look-ahead, with gaps, folders
// without children and empty ones at every place, and samples in every state.
struct OddTree {
    QList<FileSystemItemPtr> root;
    QList<SamplePtr> samples;
    int folders = 0;
};

OddTree oddTree(quint32 seed)
{
    QRandomGenerator random(seed);
    const std::vector<std::function<void(Sample&)>> states{
        {}, analysed({}), analysed({ValidationIssue::wrongChannelCount(2, 1)}),
        analysed({ValidationIssue::unreadable("bad")}), [](Sample& s) { s.setIsIgnored(true); }};
    OddTree tree;
    std::function<FileSystemItemPtr(const QString&, int)> make = [&](const QString& path, int depth) {
        QList<FileSystemItemPtr> children;
        for (const int width : {0, 1, 7, 8, 9, 17, 40}) {
            if (depth > 0 && random.bounded(3) != 0)
                continue;
            const QString group = path + QStringLiteral("/w%1").arg(width);
            QList<FileSystemItemPtr> items;
            for (int i = 0; i < width; ++i) {
                const QString itemPath = group + QStringLiteral("/%1").arg(i);
                switch (random.bounded(8)) {
                case 0:
                    items.append(nullptr);
                    break;
                case 1:
                    items.append(FileSystemItem::create(itemPath, true)); // children unknown
                    break;
                case 2:
                    items.append(depth < 2 ? make(itemPath, depth + 1) : folder(itemPath));
                    break;
                default: {
                    FileSystemItemPtr item = file(itemPath + ".wav", states[random.bounded(quint32(states.size()))]);
                    tree.samples.append(item->sample());
                    items.append(item);
                }
                }
            }
            children.append(folder(group, items));
        }
        ++tree.folders;
        return folder(path, children);
    };
    tree.root = {make("/R", 0), folder("/E"), make("/S", 1)};
    return tree;
}

QSet<QString> everyFolder(const QList<FileSystemItemPtr>& items)
{
    QSet<QString> ids;
    std::function<void(const FileSystemItemPtr&)> open = [&](const FileSystemItemPtr& item) {
        if (!item || !item->isFolder())
            return;
        ids.insert(item->id());
        if (item->children())
            for (const FileSystemItemPtr& child : *item->children())
                open(child);
    };
    for (const FileSystemItemPtr& item : items)
        open(item);
    return ids;
}

// Every folder listed, each row's counts and chevron as a walk of its children finds them, and
// the library's row as a walk of its list.
void expectListedAsAWalk(SampleLibrary& library, const std::string& when)
{
    const QSet<QString> everything = everyFolder(library.rootItems());
    QList<FlattenedFolder> result;
    flattenFolders(library.rootItems(), 0, everything, library.counts(), result);
    ASSERT_EQ(result.size(), everything.size()) << when;
    for (const FlattenedFolder& entry : result) {
        EXPECT_EQ(entry.stats, walkedCounts(entry.folder)) << when << ": " << entry.folder->id().toStdString();
        bool hasSubfolders = false;
        if (entry.folder->children())
            for (const FileSystemItemPtr& child : *entry.folder->children())
                hasSubfolders = hasSubfolders || (child && child->isFolder());
        EXPECT_EQ(entry.hasSubfolders, hasSubfolders) << when << ": " << entry.folder->id().toStdString();
    }
    EXPECT_EQ(library.counts().ofSamples(library.samples()), walkedCounts(library.samples())) << when;
}

} // namespace

// The counts ask for children, samples and subfolders' lists some children ahead of counting
// them: folders narrower and wider than that, with gaps, folders without children and empty
// ones at every place, and a list longer than its look-ahead, are counted as a walk counts them.
TEST(SidebarFoldersTest, WideAndOddFoldersAndALongListAreCountedAsAWalkCountsThem)
{
    const OddTree tree = oddTree(51);
    ASSERT_GT(tree.samples.size(), 40);
    ASSERT_GT(tree.folders, 5);

    const SampleLibraryPtr library = SampleLibrary::create("/", std::nullopt, BuiltInModule::generic);
    setJoinedSamples(*library, tree.samples);
    library->setRootItems(tree.root);
    expectListedAsAWalk(*library, "counted at the listing");
}

// A tree and its list counted on the thread that made them, as a scan's worker does, come with
// their counts: the listing counts nothing, its rows are a walk's, and the counts follow later
// changes of the samples. Counts made over other storage are let go: the same nodes handed again,
// or a list equal to the one held (which the library does not take).
TEST(SidebarFoldersTest, CountsMadeAheadOnAnotherThreadAreKeptOnlyForTheListsTheyCounted)
{
    const SampleLibraryPtr library = SampleLibrary::create("/", std::nullopt, BuiltInModule::generic);
    const auto countedAhead = [](const QList<FileSystemItemPtr>& items, const QList<SamplePtr>& samples) {
        FolderCounts counts;
        std::thread([&] { counts = FolderCounts::countedAhead(items, samples); }).join();
        return counts;
    };
    for (const quint32 seed : {52u, 53u}) {
        const OddTree tree = oddTree(seed);
        library->setCountedTree(tree.root, tree.samples, countedAhead(tree.root, tree.samples));
        EXPECT_TRUE(library->counts().countsListRows());
        for (const FileSystemItemPtr& item : tree.root)
            EXPECT_TRUE(library->counts().isKept(*item)) << seed << ": " << item->id().toStdString();
        expectListedAsAWalk(*library, "handed over");

        for (int i = 0; i < 12; ++i) {
            Sample& sample = *tree.samples[(i * 7) % tree.samples.size()];
            if (i % 3 == 0)
                sample.setIsIgnored(!sample.isIgnored());
            else
                sample.setValidation(SampleValidation(
                    i % 2 ? QList<ValidationIssue>{} : QList<ValidationIssue>{ValidationIssue::unreadable("bad")}));
            sample.setIsAnalyzed(true);
        }
        expectListedAsAWalk(*library, "samples changed after the hand-over");
    }

    // Counts of nothing, handed with lists whose counts the library already keeps.
    const OddTree tree = oddTree(54);
    library->setCountedTree(tree.root, tree.samples, countedAhead(tree.root, tree.samples));
    library->setCountedTree(tree.root, tree.samples, countedAhead({}, {}));
    expectListedAsAWalk(*library, "the same nodes again");
    const OddTree other = oddTree(55);
    const QList<SamplePtr> equalList(tree.samples.cbegin(), tree.samples.cend());
    library->setCountedTree(other.root, equalList, countedAhead(other.root, {}));
    EXPECT_EQ(library->counts().ofSamples(library->samples()), walkedCounts(library->samples()))
        << "an equal list kept in other storage";
}

// A library restored from its cache: counted ahead and handed over, then every verdict arrives
// in one batch, too many to follow one by one. The next listing still shows a walk's counts, for
// the list as for the tree, and keeps following single changes after that.
TEST(SidebarFoldersTest, AFullBatchOfVerdictsAfterTheHandOverIsCountedAsAWalkCountsIt)
{
    QList<FileSystemItemPtr> root;
    QList<SamplePtr> samples;
    for (int f = 0; f < 3; ++f) {
        QList<FileSystemItemPtr> files;
        for (int i = 0; i < 700; ++i) {
            files.append(file(QStringLiteral("/L/f%1/%2.wav").arg(f).arg(i)));
            samples.append(files.last()->sample());
        }
        root.append(folder(QStringLiteral("/L/f%1").arg(f), files));
    }
    const SampleLibraryPtr library = SampleLibrary::create("/L", std::nullopt, BuiltInModule::generic);
    FolderCounts counts;
    std::thread([&] { counts = FolderCounts::countedAhead(root, samples); }).join();
    library->setCountedTree(root, samples, std::move(counts));
    expectListedAsAWalk(*library, "handed over");

    for (qsizetype i = 0; i < samples.size(); ++i)
        (i % 3 ? analysed({}) : analysed({ValidationIssue::unreadable("bad")}))(*samples[i]);
    expectListedAsAWalk(*library, "after the batch");
    samples[5]->setIsIgnored(true);
    samples[1500]->setValidation(SampleValidation({ValidationIssue::wrongChannelCount(2, 1)}));
    expectListedAsAWalk(*library, "a change after the batch");
}

// Thousands of samples, made in another order than the tree holds them and partly on other
// threads, one shown in two folders far apart: the first change after each count, the one
// after it, and enough more for the counts to stop searching and link, leave a walk's counts,
// wherever the changed sample lies.
TEST(SidebarFoldersTest, ChangesAfterACountOfThousandsOfSamplesAreCountedAsAWalkCountsThem)
{
    constexpr int folderCount = 90, perFolder = 100;
    std::vector<QList<FileSystemItemPtr>> files(folderCount);
    const auto make = [&](int f) {
        for (int i = 0; i < perFolder; ++i)
            files[size_t(f)].append(file(QStringLiteral("/T/f%1/%2.wav").arg(f, 2, 10, QChar('0')).arg(i),
                                         i % 4 ? analysed({}) : analysed({ValidationIssue::unreadable("bad")})));
    };
    for (int k = 0; k < folderCount; ++k) {
        const int f = k % 2 ? folderCount - 1 - k / 2 : k / 2;
        if (k % 5 == 0)
            std::thread(make, f).join();
        else
            make(f);
    }
    files.back().append(FileSystemItem::create(files.front().front()->sample()));
    QList<FileSystemItemPtr> root;
    QList<SamplePtr> samples;
    for (int f = 0; f < folderCount; ++f) {
        for (const FileSystemItemPtr& item : files[size_t(f)])
            if (samples.isEmpty() || item->sample() != files.front().front()->sample())
                samples.append(item->sample());
        root.append(folder(QStringLiteral("/T/f%1").arg(f, 2, 10, QChar('0')), files[size_t(f)]));
    }
    const SampleLibraryPtr library = SampleLibrary::create("/T", std::nullopt, BuiltInModule::generic);
    setJoinedSamples(*library, samples);
    library->setRootItems(root);
    QList<qsizetype> firsts{1, samples.size() - 1};
    for (qsizetype first = 0; first < samples.size(); first += 127)
        firsts.append(first);
    for (const qsizetype first : firsts) {
        const std::string when = "sample " + std::to_string(first);
        library->setRootItems({});
        library->setRootItems(root);
        expectListedAsAWalk(*library, when + ", counted");
        samples[first]->setIsIgnored(!samples[first]->isIgnored());
        expectListedAsAWalk(*library, when + ", its first change");
        samples[0]->setIsIgnored(!samples[0]->isIgnored());
        expectListedAsAWalk(*library, when + ", the change after it");
        for (qsizetype k = 1; k <= 60; ++k) {
            const SamplePtr& sample = samples[(first + k * 211) % samples.size()];
            sample->setIsIgnored(!sample->isIgnored());
        }
        expectListedAsAWalk(*library, when + ", many changes after it");
    }
}
