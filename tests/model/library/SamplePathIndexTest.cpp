#include "model/library/SamplePathIndex.h"

#include "model/library/SampleLibrary.h"
#include "model/library/SamplePathLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <thread>

namespace {

// A sample that records its changes in the library's logs, as one its tree holds does.
SamplePtr joinedSample(const SampleLibraryPtr& library, const QString& path)
{
    const SamplePtr sample = Sample::create(path, "/lib");
    sample->joinLibrary(library->treeSink());
    return sample;
}

} // namespace

TEST(SamplePathIndex, FindsSamplesByPathInLibraryOrderAndFollowsTheirChanges)
{
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    const SamplePtr a = joinedSample(library, "/lib/a.wav");
    const SamplePtr b = joinedSample(library, "/lib/b.wav");
    const SamplePtr twin = joinedSample(library, "/lib/b.wav");
    const SamplePtr c = joinedSample(library, "/lib/c.wav");
    library->setSamples({c, b, twin, a});

    EXPECT_EQ(library->samplesWithPaths({"/lib/a.wav", "/lib/b.wav", "/lib/c.wav", "/lib/none.wav"}),
              (QList<SamplePtr>{c, b, a}))
        << "the library's order, the first of two at one path";
    EXPECT_EQ(library->sampleAt("/lib/b.wav"), b);
    EXPECT_FALSE(library->sampleAt("/lib/none.wav"));
    EXPECT_TRUE(library->samplesWithPaths({}).isEmpty());

    // A move keeps the list: the index must not answer with the old paths.
    a->setUrl("/lib/Moved/a.wav");
    EXPECT_EQ(library->sampleAt("/lib/Moved/a.wav"), a);
    EXPECT_FALSE(library->sampleAt("/lib/a.wav"));
    b->setUrl("/lib/Moved/b.wav");
    EXPECT_EQ(library->sampleAt("/lib/b.wav"), twin) << "the twin now stands alone at the path";

    library->setSamples({a, c});
    EXPECT_EQ(library->samplesWithPaths({"/lib/b.wav", "/lib/c.wav", "/lib/Moved/a.wav"}), (QList<SamplePtr>{a, c}));
    library->setSamples({});
    EXPECT_FALSE(library->sampleAt("/lib/c.wav"));
}

namespace {

// The first sample of the list at the path, found by reading every path: what the index stands for.
SamplePtr scannedAt(const QList<SamplePtr>& samples, const QString& path)
{
    for (const SamplePtr& sample : samples)
        if (sample->url() == path)
            return sample;
    return nullptr;
}

// The library's lookups of every path asked for, beside what a scan of its list finds.
void expectAnswersAsAScan(const SampleLibraryPtr& library, const QStringList& paths, const std::string& when)
{
    QList<SamplePtr> expected;
    for (const SamplePtr& sample : library->samples())
        if (paths.contains(sample->url()) && scannedAt(library->samples(), sample->url()) == sample)
            expected << sample;
    EXPECT_EQ(library->samplesWithPaths(QSet<QString>(paths.begin(), paths.end())), expected) << when;
    for (const QString& path : paths)
        EXPECT_EQ(library->sampleAt(path), scannedAt(library->samples(), path)) << when << ", " << path.toStdString();
}

} // namespace

// A library's log holds the path changes of the samples its tree holds: a sample listed before
// its node joins, one whose node went to another library's tree, and one added to a list the
// index follows row by row may each move after the index was made, and must be found there.
TEST(SamplePathIndex, FindsListedSamplesThatMovedWhileNotReportingToTheLibrary)
{
    const QStringList paths{"/lib/a.wav", "/lib/b.wav", "/lib/shared.wav", "/lib/c.wav", "/lib/d.wav", "/lib/e.wav"};
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    const auto other = SampleLibrary::create("/other", std::nullopt, BuiltInModule::generic);
    const SamplePtr joined = joinedSample(library, "/lib/shared.wav");
    const SamplePtr early = Sample::create("/lib/a.wav", "/lib");
    library->setSamples({joined, early});
    expectAnswersAsAScan(library, paths, "listed before joining");

    early->setUrl("/lib/b.wav");
    expectAnswersAsAScan(library, paths, "moved before joining");
    early->setUrl("/lib/shared.wav");
    expectAnswersAsAScan(library, paths, "moved onto a later row's path");
    library->setSamples({early, joined});
    expectAnswersAsAScan(library, paths, "listed ahead of the sample at its path");

    library->setRootItems({FileSystemItem::create(early)});
    early->setUrl("/lib/c.wav");
    expectAnswersAsAScan(library, paths, "moved once joined");

    other->setRootItems({FileSystemItem::create(early)});
    early->setUrl("/lib/d.wav");
    expectAnswersAsAScan(library, paths, "moved once in another library's tree");

    // Enough rows that a new list of one more is followed row by row.
    QList<SamplePtr> rows{joined};
    for (int i = 0; i < 8; ++i)
        rows << joinedSample(library, QStringLiteral("/lib/row%1.wav").arg(i));
    library->setSamples(rows);
    expectAnswersAsAScan(library, paths, "all joined");
    const SamplePtr added = Sample::create("/lib/e.wav", "/lib");
    library->setSamples(rows + QList<SamplePtr>{added});
    expectAnswersAsAScan(library, paths, "added to the list");
    added->setUrl("/lib/a.wav");
    expectAnswersAsAScan(library, paths, "added, then moved");
}

// Indexes that follow the path changes they missed, and the rows of a new list that hold another
// sample, must answer as a scan of the list does.
// A few paths shared by many samples crowd a small table, so that moved slots close up runs
// holding other rows; libraries are checked at random moments, each behind by a different number
// of changes, some past what patching takes; samples of no list or of the other library move,
// are dropped after moving and are made again (at addresses just freed), on workers too. Each
// sample reports to one library, to the other or to none, and now and then goes to another.
TEST(SamplePathIndex, AnswersAsAScanAfterEveryStepOfRandomMovesAndLists)
{
    std::mt19937 random(56);
    const auto pick = [&](int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(random)); };
    QStringList paths;
    for (int folder = 0; folder < 4; ++folder)
        for (int file = 0; file < 6; ++file)
            paths << QStringLiteral("/lib/F%1/s%2.wav").arg(folder).arg(file);
    const auto anyPath = [&] { return paths[pick(int(paths.size()))]; };

    const std::array<SampleLibraryPtr, 2> libraries{SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic),
                                                    SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic)};
    // Mostly to one of the libraries: their logs are then followed for many of their rows.
    const auto anySink = [&]() -> std::shared_ptr<TreeChangeSink> {
        const int which = pick(5);
        return which < 4 ? libraries[size_t(which % 2)]->treeSink() : nullptr;
    };
    const auto made = [&](std::shared_ptr<TreeChangeSink> sink) {
        const SamplePtr sample = Sample::create(anyPath(), "/lib");
        sample->joinLibrary(sink);
        return sample;
    };
    QList<SamplePtr> pool;
    for (int i = 0; i < 60; ++i)
        pool << made(anySink());
    const auto newList = [&] {
        // Some samples twice, in any order.
        QList<SamplePtr> list;
        for (int row = pick(80); row > 0; --row)
            list << pool[pick(int(pool.size()))];
        return list;
    };
    const auto listed = [&](const SamplePtr& sample) {
        return std::any_of(libraries.begin(), libraries.end(),
                           [&](const SampleLibraryPtr& library) { return library->samples().contains(sample); });
    };

    for (int step = 0; step < 1500; ++step) {
        std::string what;
        switch (pick(9)) {
        case 0:
        case 1:
            what = "one move";
            pool[pick(int(pool.size()))]->setUrl(anyPath());
            break;
        case 2: {
            // Few enough to patch, or past that, at times past the log itself.
            const int moves = std::array{5, 40, 100, 5000}[size_t(pick(4))];
            what = std::to_string(moves) + " moves";
            for (int i = 0; i < moves; ++i)
                pool[pick(int(pool.size()))]->setUrl(anyPath());
            break;
        }
        case 3:
            what = "a new list";
            libraries[size_t(pick(2))]->setSamples(newList());
            break;
        case 4: {
            // A sample of no list moves, is dropped, and another is made in its place.
            const int at = pick(int(pool.size()));
            if (listed(pool[at]))
                continue;
            what = "a sample dropped after moving";
            pool[at]->setUrl(anyPath());
            pool[at].reset();
            pool[at] = made(anySink());
            break;
        }
        case 5: {
            // A walk makes samples and moves them on its thread, and moves some of no list.
            what = "moves on a worker";
            QList<SamplePtr> idle;
            for (const SamplePtr& sample : pool)
                if (!listed(sample))
                    idle << sample;
            QList<SamplePtr> walked;
            const std::shared_ptr<TreeChangeSink> sink = anySink();
            std::thread walk([&] {
                for (int i = 0; i < 3; ++i) {
                    walked << made(sink);
                    walked.last()->setUrl(anyPath());
                }
                for (const SamplePtr& sample : idle)
                    sample->setUrl(anyPath());
            });
            walk.join();
            for (const SamplePtr& sample : walked)
                pool[pick(int(pool.size()))] = sample;
            break;
        }
        case 6:
            what = "a sample listed in both moves";
            if (!libraries[0]->samples().isEmpty()) {
                const SamplePtr shared = libraries[0]->samples()[pick(int(libraries[0]->samples().size()))];
                libraries[1]->setSamples(libraries[1]->samples() + QList<SamplePtr>{shared});
                shared->setUrl(anyPath());
            }
            break;
        case 7: {
            // As a rescan hands over: mostly the same rows, a few replaced, swapped, added or cut.
            what = "the list edited";
            const SampleLibraryPtr& library = libraries[size_t(pick(2))];
            QList<SamplePtr> list = library->samples();
            for (int edits = 1 + pick(3); edits > 0; --edits) {
                const int size = int(list.size());
                switch (pick(4)) {
                case 0:
                    if (size > 0)
                        list[pick(size)] = pool[pick(int(pool.size()))];
                    break;
                case 1:
                    if (size > 1)
                        std::swap(list[pick(size)], list[pick(size)]);
                    break;
                case 2:
                    list.insert(pick(size + 1), pool[pick(int(pool.size()))]);
                    break;
                case 3:
                    if (size > 0)
                        list.removeAt(pick(size));
                    break;
                }
            }
            library->setSamples(list);
            break;
        }
        case 8:
            what = "a sample goes to report elsewhere";
            pool[pick(int(pool.size()))]->joinLibrary(anySink());
            break;
        }
        for (const SampleLibraryPtr& library : libraries) {
            if (pick(3) == 0)
                continue;
            const QList<SamplePtr>& samples = library->samples();
            QSet<QString> asked;
            QList<SamplePtr> expected;
            for (const QString& path : paths + QStringList{"/lib/none.wav"}) {
                ASSERT_EQ(library->sampleAt(path), scannedAt(samples, path))
                    << "step " << step << " after " << what << ", " << path.toStdString();
                if (pick(2) == 0)
                    asked.insert(path);
            }
            for (const SamplePtr& sample : samples)
                if (asked.contains(sample->url()) && scannedAt(samples, sample->url()) == sample
                    && !expected.contains(sample))
                    expected << sample;
            ASSERT_EQ(library->samplesWithPaths(asked), expected) << "step " << step << " after " << what;
        }
    }
}

// A new list that keeps most rows of a long one is compared with it in blocks of rows: an edit
// next to any block's edge must still be followed, and every row found at its path.
TEST(SamplePathIndex, FollowsOneEditAtAnyRowOfALongList)
{
    QList<SamplePtr> samples;
    for (int i = 0; i < 300; ++i)
        samples << Sample::create(QStringLiteral("/lib/s%1.wav").arg(i), "/lib");
    const SamplePtr other = Sample::create("/lib/other.wav", "/lib");
    enum Edit { replaced, inserted, removed, swapped };
    for (const Edit edit : {replaced, inserted, removed, swapped}) {
        for (int at = 0; at < 299; ++at) {
            const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
            for (const SamplePtr& sample : samples + QList<SamplePtr>{other})
                sample->joinLibrary(library->treeSink());
            library->setSamples(samples);
            ASSERT_EQ(library->sampleAt("/lib/s0.wav"), samples[0]);
            QList<SamplePtr> list = samples;
            switch (edit) {
            case replaced:
                list[at] = other;
                break;
            case inserted:
                list.insert(at, other);
                break;
            case removed:
                list.removeAt(at);
                break;
            case swapped:
                std::swap(list[at], list[at + 1]);
                break;
            }
            library->setSamples(list);
            for (const SamplePtr& sample : samples + QList<SamplePtr>{other})
                ASSERT_EQ(library->sampleAt(sample->url()), list.contains(sample) ? sample : nullptr)
                    << "edit " << edit << " at row " << at << ", " << sample->url().toStdString();
        }
    }
}

// A reader behind by more than the log holds is told so, and takes nothing. A sample that goes
// to another library leaves a last entry, and records there from then on.
TEST(SamplePathLog, RefusesChangesItNoLongerHoldsAndTellsOfSamplesThatLeft)
{
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    const SamplePathLog& log = library->treeSink()->pathLog();
    const SamplePtr sample = joinedSample(library, "/lib/a.wav");
    const quint64 start = log.count();
    for (quint64 i = 0; i < SamplePathLog::capacity + 2; ++i)
        sample->setUrl(i % 2 ? "/lib/a.wav" : "/lib/b.wav");
    const quint64 end = log.count();
    ASSERT_EQ(end - start, SamplePathLog::capacity + 2);
    std::vector<SamplePathLog::Change> changes;
    EXPECT_FALSE(log.read(start + 1, end, changes));
    EXPECT_TRUE(changes.empty());
    ASSERT_TRUE(log.read(start + 2, end, changes));
    ASSERT_EQ(changes.size(), SamplePathLog::capacity);
    EXPECT_EQ(changes.back().sample, sample.get());
    EXPECT_EQ(changes.back().oldHash, Sample::urlHashOf(u"/lib/b.wav"));
    EXPECT_EQ(changes.back().newHash, Sample::urlHashOf(u"/lib/a.wav"));
    EXPECT_FALSE(log.read(end, end + 1, changes)) << "changes not made yet";

    const auto other = SampleLibrary::create("/other", std::nullopt, BuiltInModule::generic);
    sample->joinLibrary(other->treeSink());
    sample->setUrl("/lib/c.wav");
    ASSERT_EQ(log.count(), end + 1);
    changes.clear();
    ASSERT_TRUE(log.read(end, end + 1, changes));
    EXPECT_TRUE(changes.back().left);
    EXPECT_EQ(changes.back().oldHash, Sample::urlHashOf(u"/lib/a.wav"));
    EXPECT_EQ(other->treeSink()->pathLog().count(), 1u);
}
