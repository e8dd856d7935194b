/*
 * Counts the metadata store's tags, ratings and pitches on a background pool and publishes the
 * results on the object's own thread through change signals. A full load sets tags and ratings
 * first and then starts the pitch count, which also runs alone when scans end or analysis results
 * arrive. Each count takes a generation number before it starts and is dropped if a newer one
 * exists when it returns. The coroutines can outlive the object, so they check a QPointer after
 * waiting and before touching members.
 */
#include "views/main/FilterCounts.h"

#include "library/manager/LibraryManager.h"
#include "model/metadata/MetadataStore.h"
#include "platform/BackgroundPool.h"
#include "platform/NotificationCenter.h"
#include "platform/Observable.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// One visit's results, handed from the pool thread to the waiting coroutine as a value, so that no
// member is written off the main thread.
struct Counted {
    QList<QString> tags;
    QList<qint64> ratings;
    QHash<QString, int> tagCounts;
    QHash<qint64, int> ratingCounts;
};

// The flags of the sample libraries, in the manager's order.
QList<bool> sampleLibraryScanFlags(const LibraryManager& manager)
{
    QList<bool> flags;
    for (const SampleLibraryPtr& library : manager.libraries())
        if (library->isMasterLibrary())
            flags.append(library->isScanning());
    return flags;
}

} // namespace

FilterCounts::FilterCounts(LibraryManager& libraryManager, QObject* parent)
    : QObject(parent), libraryManager_(libraryManager)
{
    // Taken before any signal arrives, so that the first one is compared with the real state and
    // not with an empty list.
    sampleLibraryScanFlags_ = sampleLibraryScanFlags(libraryManager_);
    connect(&libraryManager_, &LibraryManager::librariesChanged, this, [this] {
        watchSampleLibraryScans();
        sampleLibraryScansDidChange();
    });
    connect(&NotificationCenter::shared(), &NotificationCenter::metadataDidChange, this, [this] {
        QCoro::Task<> recount = load();
        Q_UNUSED(recount); // runs on to its end
    });
    watchSampleLibraryScans();
}

QCoro::Task<> FilterCounts::load()
{
    const quint64 generation = ++generation_;
    QPointer<FilterCounts> self(this);
    // One visit to the store for all four, so that lists and counts agree with each other.
    QFuture<Counted> counting = QtConcurrent::run(&BackgroundPools::storeQueries(), [] {
        MetadataStore& store = MetadataStore::shared();
        Counted counts;
        counts.tags = store.allTags();
        counts.ratings = store.allRatings();
        counts.tagCounts = store.entryCountsWithTags(counts.tags);
        counts.ratingCounts = store.entryCountsWithRatings(counts.ratings);
        return counts;
    });
    const Counted counts = co_await counting;
    // Two loads started in a row hold generations 1 and 2; whichever finishes first, 1 no longer
    // equals generation_ and is dropped. The object is checked first, since generation_ is one of
    // its members.
    if (!self || generation != generation_)
        co_return; // gone, or a later recount has started
    setObservable(this, availableTags_, counts.tags, &FilterCounts::availableTagsChanged);
    setObservable(this, availableRatings_, counts.ratings, &FilterCounts::availableRatingsChanged);
    setObservable(this, tagCounts_, counts.tagCounts, &FilterCounts::tagCountsChanged);
    setObservable(this, ratingCounts_, counts.ratingCounts, &FilterCounts::ratingCountsChanged);
    QCoro::Task<> pitches = loadPitches();
    Q_UNUSED(pitches); // not waited for
}

QCoro::Task<> FilterCounts::loadPitches()
{
    // Numbered apart from load(), so that a pitch count started alone does not make a running
    // count of tags and ratings stale.
    const quint64 generation = ++pitchGeneration_;
    QPointer<FilterCounts> self(this);
    QFuture<QHash<QString, int>> counting =
        QtConcurrent::run(&BackgroundPools::storeQueries(), [] { return MetadataStore::shared().pitchCounts(); });
    const QHash<QString, int> counts = co_await counting;
    if (!self || generation != pitchGeneration_)
        co_return;
    setObservable(this, pitchCounts_, counts, &FilterCounts::pitchCountsChanged);
}

void FilterCounts::watchSampleLibraryScans()
{
    // The old connections go first; otherwise each change of the library list would add another
    // set and one signal would be handled several times.
    for (const QMetaObject::Connection& connection : std::as_const(scanConnections_))
        disconnect(connection);
    scanConnections_.clear();
    for (const SampleLibraryPtr& library : libraryManager_.libraries()) {
        const auto changed = [this] { sampleLibraryScansDidChange(); };
        scanConnections_ << connect(library.get(), &SampleLibrary::isScanningChanged, this, changed)
                         << connect(library.get(), &SampleLibrary::isMasterLibraryChanged, this, changed);
        // A measured sample's pitch is in the store before its results are published.
        const auto published = [this, raw = library.get()](const LibraryChanges& changes) {
            // Asked at each publication, so a library that becomes or stops being a sample library
            // needs no new connection here.
            if (raw->isMasterLibrary() && changes.sampleFields().testFlag(LibraryChanges::Field::analysis)) {
                QCoro::Task<> recount = recountPitches();
                Q_UNUSED(recount);
            }
        };
        scanConnections_ << connect(library.get(), &SampleLibrary::changed, this, published);
    }
}

QCoro::Task<> FilterCounts::recountPitches()
{
    // However many publications arrive during a count, they leave one mark: five of them lead to
    // one further count, not five.
    if (pitchRecountRunning_) {
        pitchRecountPending_ = true;
        co_return;
    }
    QPointer<FilterCounts> self(this);
    pitchRecountRunning_ = true;
    do {
        // Cleared before the count starts, so that results published while it runs set it again
        // and bring another round.
        pitchRecountPending_ = false;
        QCoro::Task<> counting = loadPitches();
        co_await counting;
    } while (self && pitchRecountPending_);
    if (self)
        pitchRecountRunning_ = false;
}

void FilterCounts::sampleLibraryScansDidChange()
{
    QList<bool> flags = sampleLibraryScanFlags(libraryManager_);
    // Order and length count too: adding an idle library turns {false} into {false, false}, which
    // is a change and leads to a recount.
    if (flags == sampleLibraryScanFlags_)
        return;
    sampleLibraryScanFlags_ = std::move(flags);
    // From {true, true} to {false, true} only the flags are stored; the step to {false, false}
    // starts the count.
    if (!sampleLibraryScanFlags_.contains(true)) {
        QCoro::Task<> recount = loadPitches();
        Q_UNUSED(recount);
    }
}
