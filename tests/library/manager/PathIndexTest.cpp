/*
 * Runs forty random file operations on a small library and, after each one carried out, compares
 * the library's lookup by path with a plain walk over its samples. The random source has a fixed
 * seed, and the folders to choose from are read from disk and sorted before each step, so a
 * failing run can be repeated. A step that draws an impossible operation is skipped without a
 * check. The set of paths asked for only grows, so paths that samples have left behind are asked
 * for again after each later change.
 */
#include "FileOpsTestSupport.h"

#include "model/library/SamplePathIndex.h"
#include "platform/PathNames.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

using namespace managertest;

namespace {

// Returns the root and all folders under it. Sorting matters because a directory iterator promises
// no order, and the random picks index into this list. The root is always in it, so a pick never
// meets an empty list.
QStringList foldersBelow(const QString& root)
{
    QStringList folders{root};
    QDirIterator found(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (found.hasNext())
        folders << found.next();
    folders.sort();
    return folders;
}

} // namespace

// The library's index by path must answer as a walk of its samples does after every change the
// file operations make: moved and renamed files and folders, rescans of folders changed on disk,
// imports, undos and whole rescans. The index is read after each step, so each change meets one
// already made. Every flow leaves its listed samples reporting to the library.
TEST(PathIndex, AnswersAsAWalkOfTheSamplesAfterEachOfARunOfRandomFileOperations)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("library");
    const QString outside = sandbox.path("outside");
    for (const char* file : {"Kick/a.wav", "Kick/b.wav", "Kick/Deep/c.wav", "Snare/d.wav", "Snare/e.wav", "Hats/f.wav",
                             "Hats/Open/g.wav", "top.wav"})
        writeAudio(root + "/" + file);
    TestManager manager;
    const SampleLibraryPtr library = libraryOf(manager, root, BuiltInModule::generic);
    ASSERT_EQ(library->samples().size(), 8);

    // Starts with a path that no file has and with the path of a folder, so the index is also
    // asked for things that are not samples.
    QSet<QString> asked{root + "/none.wav", root + "/Kick"};
    const auto check = [&](const std::string& step) {
        for (const SamplePtr& sample : library->samples())
            asked.insert(sample->url());
        // The expected answer is in the order of the library's list, with the first sample winning
        // where two share a path.
        QList<SamplePtr> expected;
        QSet<QString> seen;
        for (const SamplePtr& sample : library->samples())
            if (asked.contains(sample->url()) && !seen.contains(sample->url())) {
                seen.insert(sample->url());
                expected << sample;
            }
        EXPECT_EQ(library->samplesWithPaths(asked), expected) << step;
        for (const QString& path : asked)
            EXPECT_EQ(library->sampleAt(path), sampleAt(library, path)) << step << " " << path.toStdString();
        // One that does not records its changes nowhere the library's feed and index hear.
        for (const SamplePtr& sample : library->samples())
            EXPECT_EQ(sample->changeSink(), library->treeSink().get())
                << step << ": " << sample->url().toStdString() << " is listed, not joined";
    };
    check("the first listing");

    // The generator's numbers are fixed by the standard but the distribution's are not, so the run
    // repeats with one standard library and may differ with another.
    std::mt19937 random(39);
    // Gives 0 to count - 1. The count must be at least 1, which is why the cases that pick a
    // sample look for an empty list first.
    const auto pick = [&](int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(random)); };
    // Shared by all the cases that invent a name, so that no two steps produce the same one.
    int made = 0;
    for (int step = 0; step < 40; ++step) {
        const QStringList folders = foldersBelow(root);
        // A copy of the list, which keeps these samples alive while the operation changes the
        // library's own.
        const QList<SamplePtr> samples = library->samples();
        const QString folder = folders[pick(int(folders.size()))];
        std::string what;
        switch (pick(8)) {
        case 0: {
            QList<SamplePtr> moving;
            // Draws with replacement, so the same sample can appear twice in one move.
            for (int i = 0; i < 3 && !samples.isEmpty(); ++i)
                moving << samples[pick(int(samples.size()))];
            what = "move files to " + folder.toStdString();
            QCoro::waitFor(manager.moveSamples(moving, folder, library, true));
            break;
        }
        case 1: {
            const QString moved = folders[pick(int(folders.size()))];
            // Leaves out the root, a move into the folder itself or below it, and a move to where
            // it already is. The added slash keeps Kicks from counting as lying below Kick.
            if (moved == root || folder == moved || folder.startsWith(moved + QLatin1Char('/')) || PathNames::cleanParent(moved) == folder)
                continue;
            what = "move folder " + moved.toStdString() + " into " + folder.toStdString();
            QCoro::waitFor(manager.moveFolder(moved, folder, library, true));
            break;
        }
        case 2: {
            if (samples.isEmpty())
                continue;
            const QString from = samples[pick(int(samples.size()))]->url();
            const QString to = PathNames::cleanParent(from) + QStringLiteral("/renamed%1.wav").arg(++made);
            what = "rename " + from.toStdString();
            QCoro::waitFor(manager.renameItem(from, to, library, true));
            break;
        }
        case 3: {
            if (folder == root)
                continue;
            what = "rename folder " + folder.toStdString();
            QCoro::waitFor(manager.renameItem(folder, PathNames::cleanParent(folder) + QStringLiteral("/F%1").arg(++made),
                                              library, true));
            break;
        }
        case 4: {
            // Changed on disk behind the library's back, then that folder listed again.
            writeAudio(folder + QStringLiteral("/new%1.wav").arg(++made));
            // Deletes about half of the samples directly in the folder. The list dates from before
            // the new file was written, so that file is never among them.
            for (const SamplePtr& sample : samples)
                if (PathNames::cleanParent(sample->url()) == folder && pick(2) == 0)
                    QFile::remove(sample->url());
            what = "rescan " + folder.toStdString();
            QCoro::waitFor(manager.rescanFolder(folder, library));
            break;
        }
        case 5: {
            const QString file = outside + QStringLiteral("/imported%1.wav").arg(++made);
            writeAudio(file);
            what = "import into " + folder.toStdString();
            // The root is passed as no folder at all, other folders by their path.
            QCoro::waitFor(manager.importFiles({file}, library, folder == root ? std::nullopt : std::optional(folder), false));
            break;
        }
        case 6:
            if (!manager.canUndo())
                continue;
            what = "undo";
            undo(manager);
            break;
        case 7:
            what = "whole rescan";
            QCoro::waitFor(manager.scanLibrary(library, false));
            break;
        }
        check(std::to_string(step) + ": " + what);
        // The checks do not stop the test by themselves. Going on from a wrong state would only
        // bury the first failing step under later ones.
        if (HasFailure())
            return;
    }
}
