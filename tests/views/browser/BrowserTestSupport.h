/*
 * Sets up the browser's state without a window: MemoryLibrary builds the library, Window stands
 * for the main window and records what is asked of it, and BrowserModelTest joins the two. open()
 * puts a library into the window, builds the state from the window's arguments and sends its
 * timers to a queue that runPending() empties. Filter loads answer from pool threads, so
 * settleLoads() waits for the pools and runs events by turns until they end. PoolHold does the
 * opposite and keeps a query waiting.
 */
#pragma once

#include "BrowserWindowState.h"
#include "analysis/AudioAnalyzer.h"
#include "audio/player/AudioPlayer.h"
#include "library/services/LibraryFileOperations.h"
#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/metadata/MetadataStore.h"
#include "model/validation/SampleValidation.h"
#include "platform/BackgroundPool.h"
#include "platform/UndoManager.h"
#include "support/QStringPrinting.h"
#include "support/SharedPools.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/BrowserArguments.h"
#include "views/common/FakeLibraryActions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <semaphore>
#include <utility>

namespace browsertest {

// The main window's side of the browser: its state, and a record of the library actions asked.
// Deletes go to the library's real file operations, whose folder rescans are recorded.
struct Window : BrowserWindowState {
    QList<std::pair<QString, QString>> renames;
    QList<QString> rescannedFolders;
    QList<QUuid> toggledIgnore;
    QList<std::pair<std::optional<QString>, QString>> createdFolders;
    UndoManager undoManager;
    // Must stay declared after undoManager, which it is handed while the members are built in
    // order. The rescan callback captures this, so a Window has to stay where it was built.
    LibraryFileOperations fileOperations{
        AudioAnalyzer::shared(), []() -> MetadataStore& { return MetadataStore::shared(); }, undoManager,
        {.rescan = {},
         .rescanFolder = [this](QString folder, SampleLibraryPtr) -> QCoro::Task<> {
             rescannedFolders.append(folder);
             co_return;
         },
         .all = {}}};

    std::shared_ptr<FakeLibraryActions> actions = std::make_shared<FakeLibraryActions>();

    // The callbacks are set on the shared actions object and capture this. The returned arguments
    // keep that object alive but not the Window, so whatever uses them must go first.
    BrowserArguments arguments(AudioPlayer* player)
    {
        BrowserArguments a = bindings(player);
        // The only callback here that passes its request on to real work; the other three just
        // record it.
        actions->onTrashItem = [this](QString url, SampleLibraryPtr shown) {
            return fileOperations.trashItem(std::move(url), std::move(shown));
        };
        actions->onRenameItem = [this](QString from, QString to, SampleLibraryPtr shown) -> QCoro::Task<> {
            EXPECT_EQ(shown, library.value) << "the library the browser shows";
            renames.append({from, to});
            co_return;
        };
        actions->onToggleIgnored = [this](const SamplePtr& sample) { toggledIgnore.append(sample->id()); };
        actions->onCreateFolder = [this](std::optional<QString> parent, QString name,
                                         SampleLibraryPtr shown) -> QCoro::Task<> {
            EXPECT_EQ(shown, library.value) << "the library the browser shows";
            createdFolders.append({parent, name});
            co_return;
        };
        a.libraryActions = actions;
        return a;
    }
};

// Validations of each kind.
inline SampleValidation validVerdict() { return SampleValidation(QList<ValidationIssue>{}); }
inline SampleValidation warningsOnly() { return SampleValidation({ValidationIssue::nonZeroStart(0.2f)}); }
inline SampleValidation softTooLong() { return SampleValidation({ValidationIssue::tooLong(20, 10, false)}); }
inline SampleValidation needsConversion() { return SampleValidation({ValidationIssue::wrongSampleRate(48000, 44100)}); }
inline SampleValidation badFilename() { return SampleValidation({ValidationIssue::invalidFilename("x", "y")}); }
inline SampleValidation unreadable() { return SampleValidation({ValidationIssue::unreadable("broken")}); }
inline SampleValidation missing() { return SampleValidation({ValidationIssue::fileNotFound()}); }

// An empty optional gives a sample that counts as analysed but carries no verdict.
inline void analysed(const SamplePtr& sample, const std::optional<SampleValidation>& validation)
{
    sample->setValidation(validation);
    sample->setIsAnalyzed(true);
}

// A library held in memory as a scan leaves it. Entries are paths below the root; a trailing
// "/" makes an empty folder, "info.txt" a bank's name file; folders are made as needed, in
// the order first named.
class MemoryLibrary {
public:
    SampleLibraryPtr library;

    MemoryLibrary(const QString& root, const QStringList& entries)
    {
        // Nodes are first gathered per parent path and linked at the end. "Drums/Kicks/kick.wav"
        // puts Drums in the root's list, Kicks in that of Drums, and the file in that of Kicks.
        library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
        QHash<QString, FileSystemItemPtr> folders;
        QHash<QString, QList<FileSystemItemPtr>> lists; // by the path of the folder holding them
        QList<SamplePtr> samples;
        for (const QString& entry : entries) {
            const QStringList parts = entry.split(u'/', Qt::SkipEmptyParts);
            // The last part is a file unless the entry ends in "/": "Drums/a.wav" has two parts
            // and one folder, "Drums/" one part and one folder. An entry needs at least one part,
            // since parts.last() is read for files.
            const int folderCount = entry.endsWith(u'/') ? int(parts.size()) : int(parts.size()) - 1;
            QString path = root;
            for (int i = 0; i < folderCount; ++i) {
                const QString parent = path;
                path += u'/' + parts[i];
                // A folder named by several entries is listed once, at its first mention. Files
                // are not checked for repeats.
                if (!folders.contains(path)) {
                    folders.insert(path, FileSystemItem::create(path, true));
                    lists[parent].append(folders.value(path));
                }
            }
            if (entry.endsWith(u'/'))
                continue;
            const QString file = path + u'/' + parts.last();
            FileSystemItemPtr node = FileSystemItem::create(file, false);
            // The name file becomes a node of the tree but gets no Sample, so library->samples()
            // leaves it out.
            if (parts.last() == QLatin1String("info.txt")) {
                node->setMetadataType(MetadataFileType::squidBankInfo);
            } else {
                SamplePtr sample = Sample::create(file, root, 1000);
                samples.append(sample);
                node->setSample(sample);
            }
            lists[path].append(node);
        }
        // Children are set only after the last entry, because any entry may add to an earlier
        // folder. A folder without entries gets an empty list. The hash's order does not matter:
        // the order of rows is kept in the lists.
        for (auto it = folders.cbegin(); it != folders.cend(); ++it)
            it.value()->setChildren(lists.value(it.key()));
        library->setSamples(samples);
        library->setRootItems(lists.value(root));
    }

    SamplePtr sample(const QString& relative) const
    {
        for (const SamplePtr& each : library->samples())
            if (each->url() == library->url() + u'/' + relative)
                return each;
        ADD_FAILURE() << "no sample " << relative.toStdString();
        return nullptr;
    }

    // Unlike sample(), a path that is not there fails nothing and gives null.
    FileSystemItemPtr item(const QString& relative) const { return find(library->rootItems(), library->url() + u'/' + relative); }

    static FileSystemItemPtr find(const QList<FileSystemItemPtr>& items, const QString& path)
    {
        for (const FileSystemItemPtr& item : items) {
            if (item->id() == path)
                return item;
            if (item->children())
                if (FileSystemItemPtr found = find(*item->children(), path))
                    return found;
        }
        return nullptr;
    }

};

// The browser's model over an in-memory library, with a clock the test advances.
// Holds the store queries' only thread until release(), so queries started meanwhile wait:
// without it a quick query can answer before the test looks at the state it means to see.
class PoolHold {
public:
    PoolHold()
    {
        QThreadPool& pool = BackgroundPools::storeQueries();
        // Earlier queries must end first, or they would still occupy the one thread the blocker is
        // to take.
        pool.waitForDone();
        threads_ = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        // The gate starts at zero, so this task keeps the thread until release(). It uses this
        // object's gate_, which therefore has to outlive it.
        blocker_ = QtConcurrent::run(&pool, [this] { gate_.acquire(); });
    }
    ~PoolHold()
    {
        // Ends the blocker before gate_ is destroyed. The old thread count returns only here, so
        // after an early release() the pool still runs one query at a time.
        release();
        BackgroundPools::storeQueries().setMaxThreadCount(threads_);
    }
    void release()
    {
        // Lets a test release early and the destructor call this again.
        if (released_)
            return;
        released_ = true;
        gate_.release();
        blocker_.waitForFinished();
    }

private:
    int threads_ = 0;
    bool released_ = false;
    std::binary_semaphore gate_{0};
    QFuture<void> blocker_;
};

class BrowserModelTest : public testing::Test {
protected:
    TestSandbox sandbox;
    VirtualOutputs outputs;
    std::unique_ptr<AudioPlayer> player = std::make_unique<AudioPlayer>(outputs.factory());
    Window window;
    std::unique_ptr<SampleBrowserState> model;
    QList<std::pair<int, std::function<void()>>> pending; // the fake clock's queue

    void SetUp() override { MetadataStore::shared().clearAll(); }

    void TearDown() override
    {
        // The order matters: the model goes first, then the pools finish, then their answers are
        // delivered, and only then is the process-wide store emptied for the next test.
        model.reset();
        waitForSharedPools();
        settle();
        MetadataStore::shared().clearAll();
    }

    void open(const SampleLibraryPtr& library)
    {
        window.library.set(library);
        model = std::make_unique<SampleBrowserState>(window.arguments(player.get()));
        model->setScheduler([this](int ms, std::function<void()> work) { pending.append({ms, std::move(work)}); });
        settleLoads();
    }

    // Runs what the fake clock holds, as if its time had passed.
    void runPending()
    {
        // The queue is taken out before it runs, so work that schedules more waits for the next
        // call. Delays are ignored: work runs in the order it was queued.
        const auto due = std::exchange(pending, {});
        for (const auto& [ms, work] : due)
            work();
    }

    static void settle()
    {
        // Handling one event may post another; four passes carry out short chains of them.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Until neither filter load runs (they answer off the main thread).
    void settleLoads()
    {
        QElapsedTimer clock;
        clock.start();
        settle();
        // A query ends in its pool, but its flag falls only when the answer is handled here, hence
        // both waits in each turn. After ten seconds the loop gives up without failing the test.
        while ((model->filterLoads().isLoadingBrowseFilter() || model->filterLoads().isLoadingMultiSelectFilter()) && clock.elapsed() < 10000) {
            waitForSharedPools();
            settle();
        }
        waitForSharedPools();
        settle();
    }

    // The rows on screen as paths below the root, folders ending in "/", indented by depth.
    QStringList shownRows()
    {
        QStringList out;
        const QString root = window.library.value->url() + u'/';
        for (const BrowserRow& row : model->rowList().rows()) {
            // The whole relative path is kept, not just the name: below "/lib", the folder
            // "/lib/Drums/Kicks" at depth 1 reads "  Drums/Kicks/".
            QString text = QString(row.depth * 2, u' ') + row.url().mid(root.size());
            if (row.isFolder())
                text += u'/';
            out << text;
        }
        return out;
    }

    int row(const QString& relative) { return model->rowList().rowIndex(window.library.value->url() + u'/' + relative); }
};

} // namespace browsertest
