#include "FileOpsTestSupport.h"

#include "library/services/LibraryFileOperations.h"
#include "model/library/StatusCounts.h"
#include "model/validation/SampleValidation.h"
#include "support/TestSandbox.h"
#include "support/WalkedCounts.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace managertest;

namespace {

void collectFolders(const QList<FileSystemItemPtr>& items, QList<FileSystemItemPtr>& folders)
{
    for (const FileSystemItemPtr& item : items) {
        if (item && item->isFolder() && !item->sample()) {
            folders.append(item);
            collectFolders(item->children().value_or(QList<FileSystemItemPtr>{}), folders);
        }
    }
}

class KeptCountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"A/a1.wav", "A/a2.wav", "A/B/b1.wav", "A/B/b2.wav", "A/B/C/c1.wav", "A/B/C/c2.wav",
                                 "D/d1.wav", "D/E/e1.wav", "D/E/e2.wav", "D/E/F/f1.wav", "G/g1.wav", "top.wav"})
            writeAudio(root + "/" + file);
        library = libraryOf(manager, root, BuiltInModule::generic);
        ASSERT_EQ(library->samples().size(), 12);
    }

    QList<FileSystemItemPtr> folders() const
    {
        QList<FileSystemItemPtr> found;
        collectFolders(library->rootItems(), found);
        return found;
    }

    // The samples the tree holds in more than one place.
    QList<SamplePtr> shownTwice() const
    {
        QHash<const Sample*, int> seen;
        QList<SamplePtr> twice;
        for (const FileSystemItemPtr& folder : folders())
            for (const FileSystemItemPtr& child : folder->children().value_or(QList<FileSystemItemPtr>{}))
                if (child->sample() && ++seen[child->sample().get()] == 2)
                    twice << child->sample();
        return twice;
    }

    template <typename T>
    const T& pick(const QList<T>& items)
    {
        return items[qsizetype(random.bounded(quint32(items.size())))];
    }

    // A folder of the tree, or the library's own folder.
    QString anyFolder()
    {
        const QList<FileSystemItemPtr> all = folders();
        return all.isEmpty() || random.bounded(4) == 0 ? library->url() : pick(all)->url();
    }

    void changeSamples()
    {
        const auto change = [&] {
            // Those shown in two places, often: each of their changes counts in both.
            const QList<SamplePtr> twice = shownTwice();
            const SamplePtr sample = !twice.isEmpty() && random.bounded(2) ? pick(twice) : pick(library->samples());
            switch (random.bounded(4)) {
            case 0: sample->setIsIgnored(!sample->isIgnored()); break;
            case 1: sample->setIsAnalyzed(!sample->isAnalyzed()); break;
            case 2: sample->setValidation(SampleValidation({ValidationIssue::wrongSampleRate(44100, 48000)})); break;
            default:
                sample->setValidation(random.bounded(2) ? SampleValidation()
                                                        : SampleValidation({ValidationIssue::tooLong(30, 10, true)}));
                break;
            }
        };
        const int count = 1 + int(random.bounded(4));
        for (int i = 0; i < count; ++i)
            change();
    }

    // One random edit a person or the disk could make; returns what it was, for the failure.
    QString edit()
    {
        const QList<FileSystemItemPtr> all = folders();
        const bool none = library->samples().isEmpty();
        switch (random.bounded(11)) {
        case 0:
        case 1:
            if (none)
                return "nothing";
            changeSamples();
            return "samples changed";
        case 2: {
            if (none)
                return "nothing";
            const QString destination = anyFolder();
            QList<SamplePtr> moved;
            for (int i = 0, n = 1 + int(random.bounded(3)); i < n; ++i)
                if (const SamplePtr sample = pick(library->samples()); !moved.contains(sample))
                    moved << sample;
            QCoro::waitFor(manager.moveSamples(moved, destination, library, false));
            return "samples moved to " + destination;
        }
        case 3: {
            if (all.isEmpty())
                return "nothing";
            const QString folder = pick(all)->url(), destination = anyFolder();
            if (destination == folder || destination.startsWith(folder + "/"))
                return "nothing";
            QCoro::waitFor(manager.moveFolder(folder, destination, library, false));
            return "folder " + folder + " moved to " + destination;
        }
        case 4: {
            const QString parent = anyFolder();
            QCoro::waitFor(manager.createFolder(parent, QStringLiteral("N%1").arg(++made), library, false));
            return "folder made in " + parent;
        }
        case 5: {
            if (all.isEmpty())
                return "nothing";
            const QString folder = pick(all)->url();
            QCoro::waitFor(manager.fileOperations().deleteFolder(folder, library, false));
            return "folder " + folder + " deleted";
        }
        case 6: {
            // New files, placed and then judged by the analysis in the background. At times
            // other samples were made in between (another library's scan), so that the new
            // ones are numbered far from the rest.
            if (random.bounded(3) == 0)
                for (int i = 0; i < 6000; ++i)
                    Sample::create(QStringLiteral("/elsewhere/%1.wav").arg(i));
            const QString folder = anyFolder();
            QList<QString> files;
            for (int i = 0, n = 1 + int(random.bounded(2)); i < n; ++i) {
                files << folder + QStringLiteral("/new%1.wav").arg(++made);
                writeAudio(files.last(), random.bounded(2) ? 44100 : 22050);
            }
            QCoro::waitFor(manager.addImportedFiles(files, library));
            return "files added to " + folder;
        }
        case 7: {
            // A file gone behind the program's back, found by a rescan of its folder.
            if (none)
                return "nothing";
            const QString file = pick(library->samples())->url();
            QFile::remove(file);
            const QString folder = QFileInfo(file).path();
            QCoro::waitFor(manager.rescanFolder(folder, library));
            return "rescan of " + folder + " after " + file + " went";
        }
        case 8: {
            // A renamed folder is a new node holding the same samples.
            const bool folder = !all.isEmpty() && (none || random.bounded(2));
            if (!folder && none)
                return "nothing";
            const QString from = folder ? pick(all)->url() : pick(library->samples())->url();
            const QString to = QFileInfo(from).path() + QStringLiteral("/R%1").arg(++made) + (folder ? "" : ".wav");
            QCoro::waitFor(manager.renameItem(from, to, library, false));
            return from + " renamed";
        }
        case 9: {
            // A sample shown in a second folder as well: it counts in both, and so do its
            // changes, until a rescan of that folder drops it.
            if (none || all.isEmpty())
                return "nothing";
            const FileSystemItemPtr folder = pick(all);
            QList<FileSystemItemPtr> children = folder->children().value_or(QList<FileSystemItemPtr>{});
            children.insert(qsizetype(random.bounded(quint32(children.size() + 1))),
                            FileSystemItem::create(pick(library->samples())));
            folder->setChildren(children);
            return "a sample shown in " + folder->url() + " too";
        }
        default: {
            // Nothing changed on disk: the folder gets new nodes of the same ids.
            const QString folder = anyFolder();
            QCoro::waitFor(manager.rescanFolder(folder, library));
            return "rescan of " + folder;
        }
        }
    }

    // Reads the kept counts of every folder, or of some, in a random order (an inner folder is
    // then at times counted before the folders around it), and compares each with a fresh count.
    void expectFresh(const QString& step)
    {
        QList<FileSystemItemPtr> read = folders();
        std::shuffle(read.begin(), read.end(), random);
        if (random.bounded(3) == 0)
            read.resize(read.size() / 2);
        for (const FileSystemItemPtr& folder : read) {
            const QList<FileSystemItemPtr> children = folder->children().value_or(QList<FileSystemItemPtr>{});
            const FolderCounts::Folder kept = library->counts().ofFolder(*folder);
            const std::string where = step.toStdString() + ": " + folder->url().toStdString();
            EXPECT_EQ(kept.counts, walkedCounts(children)) << where;
            EXPECT_EQ(kept.contents, walkedContents(children)) << where;
            EXPECT_EQ(kept.hasSubfolders, std::any_of(children.cbegin(), children.cend(), [](const FileSystemItemPtr& child) {
                          return child->isFolder() && !child->sample();
                      })) << where;
        }
        EXPECT_EQ(library->counts().ofSamples(library->samples()), walkedCounts(library->samples())) << step.toStdString();
    }

    TestSandbox sandbox;
    QString root = sandbox.path("library");
    TestManager manager;
    SampleLibraryPtr library;
    QRandomGenerator random;
    int made = 0;
};

} // namespace

// The counts a library keeps follow each sample change, move, addition, removal and rescan
// without counting everything again: after every step they equal a fresh count.
TEST_F(KeptCountsTest, EqualAFreshCountAfterEveryEdit)
{
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        random.seed(seed);
        for (int step = 0; step < 60 && !HasFailure(); ++step) {
            const QString done = edit();
            // Some checks run at once, some after the queued deliveries and background verdicts.
            if (random.bounded(2))
                QCoreApplication::processEvents();
            expectFresh(QStringLiteral("seed %1, step %2, %3").arg(seed).arg(step).arg(done));
        }
    }
}
