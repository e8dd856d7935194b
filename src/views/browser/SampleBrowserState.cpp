/*
 * Turns changes in the window's inputs, the library, the player and the filter loads into a few
 * signals that tell listeners what to read again. Where a change can alter the lists, the cached
 * filter results and rows are dropped first and the signal follows, so a listener never rebuilds
 * from old lists. Signals about the library's structure are merged into one refresh on a later
 * event loop turn, and sample changes are gathered for a short interval. Which content is shown is
 * not stored: it is worked out from the library, the loads and the filter whenever it is asked
 * for.
 */
#include "views/browser/SampleBrowserState.h"

#include "audio/player/AudioPlayer.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

// The context object bounds the timer's life: if it is destroyed before the delay ends, the work
// is not run.
SampleBrowserState::Scheduler timerScheduler(QObject* context)
{
    return [context](int milliseconds, std::function<void()> work) {
        QTimer::singleShot(milliseconds, context, std::move(work));
    };
}

} // namespace

// Most members are built by their initialisers in the class, from arguments_, scheduler_ and
// library_, so those must stay declared above them. library_ is still empty at that point and is
// filled at the end of this body.
SampleBrowserState::SampleBrowserState(BrowserArguments arguments, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)), scheduler_(timerScheduler(this)),
      desktop_(DesktopServices::system())
{
    arguments_.library.onChange(this, [this] { libraryDidChange(); });
    arguments_.sidebarRootFolder.onChange(this, [this] {
        invalidateFilter();
        emit contentChanged();
    });
    // contentChanged is not emitted here. It follows when loads_ reports new caches or a change of
    // its loading state, through the connections further down.
    arguments_.browseFilter.onChange(this, [this] {
        invalidateFilter();
        QCoro::Task<> loading = loads_.loadBrowseFilterPaths();
        Q_UNUSED(loading); // runs on; a newer load overtakes it
        emit filterBarChanged();
    });
    arguments_.sampleFilters.onChange(this, [this] {
        invalidateFilter();
        QCoro::Task<> loading = loads_.loadMultiSelectFilterPaths();
        Q_UNUSED(loading);
        emit filterBarChanged();
    });
    arguments_.searchText.onChange(this, [this] { searchTextDidChange(); });
    arguments_.scrollToSampleID.onChange(this, [this] {
        if (const std::optional<QUuid> id = arguments_.scrollToSampleID.value())
            rowList_.revealSample(filter_.currentRootItems(), *id);
    });
    // Selection, inspection and playback change how rows look, not which rows exist, so these
    // inputs only ask for a redraw and leave the filter results alone.
    const auto appearance = [this] { emit rowAppearanceChanged(); };
    arguments_.selectedSampleIDs.onChange(this, appearance);
    arguments_.selectedFolderItem.onChange(this, appearance);
    arguments_.inspectedSample.onChange(this, appearance);
    const auto filterBar = [this] { emit filterBarChanged(); };
    arguments_.filterOffers.availableTags.onChange(this, filterBar);
    arguments_.filterOffers.tagCounts.onChange(this, filterBar);
    arguments_.filterOffers.availableRatings.onChange(this, filterBar);
    arguments_.filterOffers.ratingCounts.onChange(this, filterBar);
    arguments_.filterOffers.pitchCounts.onChange(this, filterBar);

    if (AudioPlayer* player = arguments_.audioPlayer) {
        connect(player, &AudioPlayer::currentSampleChanged, this, appearance);
        connect(player, &AudioPlayer::isPlayingChanged, this, appearance);
    }
    connect(&selection_, &BrowserSelection::lastClickedSampleIDChanged, this, appearance);
    connect(&filter_, &BrowserFilter::filterStatusChanged, this, [this] {
        invalidateFilter();
        emit filterBarChanged();
        emit contentChanged();
    });
    // Only opens: folders the user closed stay closed until the next search finds them.
    connect(&filter_, &BrowserFilter::searchMatchedFolders, this, [this](const QSet<QString>& ids) {
        rowList_.setExpandedFolderIDs(rowList_.expandedFolderIDs() | ids);
    });
    // Unlike the status filter above, this switch leaves the filter's results in place: it only
    // chooses between tree and flat list, so dropping the rows is enough.
    connect(&filter_, &BrowserFilter::hideFoldersChanged, this, [this] {
        rowList_.invalidate();
        emit filterBarChanged();
        emit contentChanged();
    });
    connect(&insets_, &BrowserInsets::changed, this, &SampleBrowserState::contentChanged);

    // Whatever opens or closes a rename, the row shows it.
    connect(&rename_, &BrowserRename::editingItemIDChanged, this, [this] { emit rowAppearanceChanged(); });
    // Tags and ratings edited in the inspector: the lists of an active filter follow.
    connect(&NotificationCenter::shared(), &NotificationCenter::metadataDidChange, this, [this] { loads_.restart(true); });
    connect(&loads_, &FilterLoads::cachesChanged, this, [this] {
        invalidateFilter();
        emit contentChanged();
    });
    connect(&loads_, &FilterLoads::loadingChanged, this, [this] {
        // Rows read while loading are empty; the ones behind it must be built afresh.
        rowList_.invalidate();
        emit contentChanged();
    });

    // The starting library is read and wired by hand; libraryDidChange does the same for later
    // ones.
    library_ = arguments_.library.value();
    watchLibrary();
    loads_.restart(false);
}

// The strings are taken by value because a coroutine may run on after its caller's arguments are
// gone. The local copies of the actions and the library serve the same end: switching libraries
// during the wait does not redirect the rename.
QCoro::Task<> SampleBrowserState::renameItem(QString oldURL, QString newURL)
{
    const std::shared_ptr<LibraryActions> actions = arguments_.libraryActions;
    const SampleLibraryPtr library = library_;
    if (!actions || !library)
        co_return;
    QCoro::Task<> renaming = actions->renameItem(std::move(oldURL), std::move(newURL), library);
    co_await renaming;
}

// --- inputs ------------------------------------------------------------------------------------------

void SampleBrowserState::watchLibrary()
{
    // The old connections are cut first, so the previous library can no longer trigger refreshes
    // and a repeated call for the same library does not connect twice.
    for (const QMetaObject::Connection& connection : std::as_const(libraryConnections_))
        disconnect(connection);
    libraryConnections_.clear();
    // Comes before the null check so that the folder watch is also cleared when there is no
    // library.
    watchFolders();
    if (!library_)
        return;
    SampleLibrary* library = library_.get();
    const auto refresh = [this] { scheduleLibraryRefresh(); };
    libraryConnections_ << connect(library, &SampleLibrary::rootItemsChanged, this, refresh)
                        << connect(library, &SampleLibrary::samplesChanged, this, [this] {
                               scheduleLibraryRefresh();
                               // Renamed and rescanned samples are new objects: the filter lists
                               // are made again from the store, without the loading state.
                               loads_.restart(true);
                           })
                        << connect(library, &SampleLibrary::isScanningChanged, this, refresh)
                        << connect(library, &SampleLibrary::scanPhaseChanged, this, [this] { emit contentChanged(); })
                        << connect(library, &SampleLibrary::structureValidationChanged, this, [this] {
                               emit headerChanged();
                               // A folder rescan ends here, after its children were replaced.
                               scheduleLibraryRefresh();
                           })
                        << connect(library, &SampleLibrary::nameChanged, this, [this] { emit headerChanged(); })
                        << connect(library, &SampleLibrary::changed, this, [this](const LibraryChanges& changes) {
                               // One by one while few; a library's batch of results is counted afresh.
                               constexpr qsizetype followedOneByOne = 64;
                               // A batch of 64 changes is still followed sample by sample; one of
                               // 65 takes the path for all samples.
                               if (changes.samples.size() > followedOneByOne) {
                                   everySampleDidChange();
                                   return;
                               }
                               // change.row is an index into the library's current sample list, so
                               // it is resolved to a sample here, while the signal is being
                               // handled, and not stored.
                               for (const LibraryChanges::SampleChange& change : changes.samples)
                                   sampleDidChange(library_->samples().at(change.row), change.fields);
                           });
}

// Runs on a library switch and again on every refresh. A change in a watched folder joins the same
// pending refresh as the library's own signals.
void SampleBrowserState::watchFolders()
{
    if (library_)
        folderWatch_.watch(library_, this, [this] { scheduleLibraryRefresh(); });
    else
        folderWatch_.clear();
}

void SampleBrowserState::libraryDidChange()
{
    const SampleLibraryPtr next = arguments_.library.value();
    // Compared by id, so a new object for the same library keeps its loaded filter lists. If
    // either side is null the libraries count as different, and the lists are cleared and loaded
    // again.
    const bool sameLibrary = next && library_ && next->id() == library_->id();
    // Must be set before watchLibrary, which connects to whatever library_ holds.
    library_ = next;
    watchLibrary();
    filter_.treeChanged();
    invalidateFilter();
    if (!sameLibrary) {
        // The filter lists belong to a library: those of the previous one are dropped at once
        // and loaded anew for this one.
        loads_.clear();
        loads_.restart(false);
    }
    emit headerChanged();
    emit contentChanged();
}

// The flag merges a burst: five signals in one turn of the event loop queue a single refresh.
void SampleBrowserState::scheduleLibraryRefresh()
{
    if (libraryRefreshPending_)
        return;
    libraryRefreshPending_ = true;
    QMetaObject::invokeMethod(this, &SampleBrowserState::refreshFromLibrary, Qt::QueuedConnection);
}

void SampleBrowserState::refreshFromLibrary()
{
    // Cleared before the work, so a signal raised during the refresh queues another one instead of
    // being lost.
    libraryRefreshPending_ = false;
    watchFolders(); // the tree may hold new folder nodes
    // The cached samples are derived again before the filter is dropped and the signals go out,
    // because the filter is built on these loads and listeners may read it at once.
    loads_.rederiveCachedSamples();
    filter_.treeChanged();
    invalidateFilter();
    emit contentChanged();
    emit headerChanged();
}

void SampleBrowserState::sampleDidChange(const SamplePtr& sample, LibraryChanges::Fields fields)
{
    // The filter hears of the change immediately; only the announcement to the rows waits for the
    // timer.
    filter_.sampleChanged(sample.get());
    // What a badge counts: the verdict, whether it is analysed, whether it is ignored.
    const bool countsMoved = fields & (LibraryChanges::Field::validation | LibraryChanges::Field::analysis
                                       | LibraryChanges::Field::ignored);
    // Each sample gets one entry, with its index kept in changedSampleAt_. If a tag edit adds
    // sample A with countsMoved false and its validation changes next, the same entry turns true,
    // and no later change turns it back. Once every sample is marked as changed, single entries
    // add nothing and are skipped.
    if (!everySampleChanged_) {
        const auto known = changedSampleAt_.constFind(sample.get());
        if (known == changedSampleAt_.cend()) {
            changedSampleAt_.insert(sample.get(), changedSamples_.size());
            changedSamples_.append({sample, countsMoved});
        } else if (countsMoved) {
            changedSamples_[*known].countsMoved = true;
        }
    }
    scheduleSampleChanges();
}

void SampleBrowserState::everySampleDidChange()
{
    // A null sample stands for all of them here. The single entries gathered so far are dropped
    // because the announcement for every row covers them.
    filter_.sampleChanged(nullptr);
    everySampleChanged_ = true;
    changedSamples_.clear();
    changedSampleAt_.clear();
    scheduleSampleChanges();
}

void SampleBrowserState::scheduleSampleChanges()
{
    // Set before the early return, so that a change arriving while the timer already runs is
    // counted too.
    statusChangedSinceFilter_ = true;
    if (sampleChangesPending_)
        return;
    sampleChangesPending_ = true;
    // The timer is not restarted by further changes. With changes at 0, 20 and 50 ms, all three
    // are announced together at about 60 ms, and a steady stream cannot put the update off.
    QTimer::singleShot(sampleChangeLatencyMs, this, &SampleBrowserState::applySampleChanges);
}

void SampleBrowserState::applySampleChanges()
{
    sampleChangesPending_ = false;
    // The status filter judges validations, which analysis keeps changing.
    if (statusChangedSinceFilter_ && filter_.filterStatus() != FilterStatus::all)
        invalidateFilter();
    statusChangedSinceFilter_ = false;
    // The batch is moved out before any signal is emitted, so changes caused by a listener start a
    // new one. The index map points into that list and has to be emptied with it.
    const QList<ChangedSample> changed = std::exchange(changedSamples_, {});
    changedSampleAt_.clear();
    if (std::exchange(everySampleChanged_, false))
        emit rowAppearanceChanged();
    else if (!changed.isEmpty())
        emit sampleRowsChanged(changed);
    // Scanning progress counts analysed samples, so its text and fraction have to be read again as
    // samples change.
    if (library_ && library_->isScanning())
        emit contentChanged();
}

void SampleBrowserState::searchTextDidChange()
{
    // Comes first because the listeners of contentChanged and the content() check below both need
    // lists narrowed by the new text.
    invalidateFilter();
    emit filterBarChanged();
    emit contentChanged();
    // The flat list has no folders to open.
    if (content() == Content::tree)
        filter_.searchTextChanged(arguments_.searchText.value());
}

// The rows are built from the filter's results, so the two are dropped together. Telling the
// listeners is left to the caller.
void SampleBrowserState::invalidateFilter()
{
    filter_.invalidate();
    rowList_.invalidate();
}

// --- what the content shows ---------------------------------------------------------------------------

SampleBrowserState::Content SampleBrowserState::content()
{
    // The order sets the priority: scanning hides loading, and both return before the filter's
    // lists are asked for.
    if (library_ && library_->isScanning())
        return Content::scanning;
    if (loads_.isLoadingBrowseFilter() || loads_.isLoadingMultiSelectFilter())
        return Content::loading;
    // Hiding folders takes effect only together with an active filter or a search. With the option
    // on, no active filter and an empty search field, the tree is still shown.
    const bool flat = filter_.hideFolders() && (filter_.hasActiveFilter() || !arguments_.searchText.value().isEmpty());
    // The flat list replaces the tree, but is shown only when the tree would not be empty.
    if (flat ? !filter_.treeHasItems() : filter_.filteredRootItems().isEmpty())
        return Content::empty;
    return flat ? Content::flatList : Content::tree;
}

QString SampleBrowserState::emptyDescription() const
{
    // The search is named first, even when a filter is active as well.
    const QString search = arguments_.searchText.value();
    if (!search.isEmpty())
        return QStringLiteral("No samples match \"%1\"").arg(search);
    // A status that excludes every sample is a filter too, although not an "active" one.
    if (filter_.hasActiveFilter() || filter_.filterStatus() != FilterStatus::all)
        return QStringLiteral("No samples match this filter");
    // Also the answer when no library is set, since nothing above looks at library_.
    return QStringLiteral("This library is empty");
}

SampleBrowserState::ScanningProgress SampleBrowserState::scanningProgress() const
{
    ScanningProgress progress;
    if (!library_)
        return progress;
    const QList<SamplePtr>& samples = library_->samples();
    // A null entry counts towards the total but never as analysed.
    const qsizetype total = samples.size();
    qsizetype analysed = 0;
    for (const SamplePtr& sample : samples)
        if (sample && sample->isAnalyzed())
            ++analysed;
    progress.fraction = total == 0 ? 0 : double(analysed) / double(total);
    // Cut off rather than rounded: 199 of 200 samples give 99.5 and show as 99, so 100 is not
    // reached early.
    progress.percent = int(std::trunc(progress.fraction * 100));
    progress.phase = library_->scanPhase().isEmpty() ? QStringLiteral("Scanning library...") : library_->scanPhase();
    if (total >= 1)
        progress.counts = QStringLiteral("%1 / %2 samples").arg(analysed).arg(total);
    return progress;
}

bool SampleBrowserState::showsBanner() const
{
    // The validation can be unset, so it is tested before its issues are read.
    return library_ && library_->structureValidation() && !library_->structureValidation()->issues.isEmpty();
}
