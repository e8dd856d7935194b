/*
 * Holds the window's state and derives from it what the inspector and the toolbar show. Setters
 * store a value and announce a change; where a derived value depends on it, they also call one
 * refresh that recomputes both derived values and announces only those that differ. Signals from
 * the library manager, the libraries and the file operations feed the same state. For the columns
 * and sheets the state is packed into bindings and callbacks, so they can read and write it
 * without knowing this class.
 */
#include "views/main/ContentViewModel.h"

#include "audio/player/AudioPlayer.h"
#include "library/export/ExportManager.h"
#include "library/manager/LibraryManager.h"
#include "library/services/LibraryTree.h"
#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "views/main/EmbeddedViews.h"

#include <QTimer>

namespace {

// The flags of the sample libraries, in the manager's order.
QList<bool> sampleLibraryScanFlags(const LibraryManager& manager)
{
    QList<bool> flags;
    // Other libraries are left out altogether, not entered as false, so a library that becomes a
    // master library or stops being one changes the length of the list.
    for (const SampleLibraryPtr& library : manager.libraries())
        if (library->isMasterLibrary())
            flags.append(library->isScanning());
    return flags;
}

// Compares the pointers, not the ids: a new node at the same path counts as a different one, which
// matters after a rescan has replaced nodes.
bool isSameNode(const FileSystemItemPtr& a, const FileSystemItemPtr& b) { return a == b; }

} // namespace

ContentViewModel::ContentViewModel(LibraryManager& libraryManager, AudioOutputFactory outputFactory, QObject* parent)
    : QObject(parent),
      libraryManager_(libraryManager),
      exportManager_(std::make_unique<ExportManager>()),
      audioPlayer_(std::make_unique<AudioPlayer>(std::move(outputFactory)))
{
    // The baseline for later comparisons: a scan already running now is noticed when it ends, not
    // reported as a change.
    sampleLibraryScanFlags_ = sampleLibraryScanFlags(libraryManager_);
    connect(&libraryManager_, &LibraryManager::selectedLibraryChanged, this, &ContentViewModel::selectedLibraryDidChange);
    // The new list needs new connections, and the flags are compared right after, since adding or
    // removing a library can change them without any library sending a signal.
    connect(&libraryManager_, &LibraryManager::librariesChanged, this, [this] {
        watchSampleLibraryScans();
        sampleLibraryScansDidChange();
    });
    // Undo and redo move files too, with no window request behind them.
    connect(&libraryManager_.fileOperations(), &LibraryFileOperations::relocated, this,
            &ContentViewModel::followRelocation);
    connect(&NotificationCenter::shared(), &NotificationCenter::metadataDidChange, this, [this] {
        QCoro::Task<> recount = filterCounts_->load();
        Q_UNUSED(recount); // runs on to its end
    });
    // The watches hear later changes only, so the derived values are computed once by hand for the
    // library that is already selected.
    watchSelectedLibrary();
    watchSampleLibraryScans();
    refreshDerived();
}

ContentViewModel::~ContentViewModel()
{
    // Done here, while all members still exist, because they are destroyed only after this body
    // has run.
    audioPlayer_->stop();
}

// --- state -----------------------------------------------------------------------------------

void ContentViewModel::setSelectedSampleIDs(const QSet<QUuid>& ids)
{
    // Both derived values hang on these ids: the toolbar's count and actions, and what the
    // inspector shows.
    if (setObservable(this, selectedSampleIDs_, ids, &ContentViewModel::selectedSampleIDsChanged))
        refreshDerived();
}

void ContentViewModel::setSelectedFolderItem(const FileSystemItemPtr& item)
{
    if (isSameNode(selectedFolderItem_, item))
        return;
    // Stored before the signal, so a listener that reads back gets the new folder. The inspector
    // selection follows only afterwards, so during this first signal it still has its old value.
    selectedFolderItem_ = item;
    emit selectedFolderItemChanged();
    refreshDerived();
}

void ContentViewModel::setInspectedSample(const SamplePtr& sample)
{
    // A sample judged the same may still be another object. The pointer is replaced so that later
    // reads get the newer one, but no signal is sent and nothing is recomputed.
    if (sameSample(inspectedSample_, sample)) {
        inspectedSample_ = sample;
        return;
    }
    inspectedSample_ = sample;
    emit inspectedSampleChanged();
    refreshDerived();
}

void ContentViewModel::setShowingExportSheet(bool value)
{
    setObservable(this, showingExportSheet_, value, &ContentViewModel::showingExportSheetChanged);
}

void ContentViewModel::setShowingNewLibrarySheet(bool value)
{
    setObservable(this, showingNewLibrarySheet_, value, &ContentViewModel::showingNewLibrarySheetChanged);
}

void ContentViewModel::setShowingCopyToLibrarySheet(bool value)
{
    if (!setObservable(this, showingCopyToLibrarySheet_, value, &ContentViewModel::showingCopyToLibrarySheetChanged))
        return;
    // The drop's target and samples belong to one showing of the sheet. If they stayed, the next
    // opening would offer the old drop instead of the browser's selection. They are cleared after
    // the flag's signal has gone out.
    if (!value) {
        dropTargetLibrary_.reset();
        dropTargetFolderURL_.reset();
        droppedSampleIDs_.clear();
    }
}

void ContentViewModel::setShowingInspector(bool value)
{
    // The toolbar's tool tip names the opposite of the current state, so it has to be derived
    // again.
    if (setObservable(this, showingInspector_, value, &ContentViewModel::showingInspectorChanged))
        refreshDerived();
}

void ContentViewModel::setSearchText(const QString& text)
{
    setObservable(this, searchText_, text, &ContentViewModel::searchTextChanged);
}

void ContentViewModel::setIsNavigatingProgrammatically(bool value)
{
    // Sends no signal: the value is read at the moment the selected library changes, where true
    // keeps the selections from being cleared.
    isNavigatingProgrammatically_ = value;
}

void ContentViewModel::setBrowseFilter(const BrowseFilter& filter)
{
    setObservable(this, browseFilter_, filter, &ContentViewModel::browseFilterChanged);
}

void ContentViewModel::setSampleFilters(const SampleFilters& filters)
{
    setObservable(this, sampleFilters_, filters, &ContentViewModel::sampleFiltersChanged);
}

void ContentViewModel::setScrollToSampleID(const std::optional<QUuid>& id)
{
    // Stops when the id is unchanged or is being cleared; the timer's own call passes no id and so
    // must not start another timer. A request for one sample at 0 ms and for another at 60 ms is
    // cleared at 100 ms, and the second timer at 160 ms finds nothing left to clear.
    if (!setObservable(this, scrollToSampleID_, id, &ContentViewModel::scrollToSampleIDChanged) || !id)
        return;
    // A one-shot request: cleared even when a newer one was made meanwhile.
    QTimer::singleShot(100, this, [this] { setScrollToSampleID(std::nullopt); });
}

void ContentViewModel::setSidebarSelectedFolder(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    // The folder is remembered by ids, not by pointer, so it can be found again after its node was
    // replaced. If the library or the folder is null the reference stays empty, which clears the
    // selection.
    std::optional<FolderReference> reference;
    if (library && folder)
        reference = FolderReference{library->id(), folder->id()};
    // The same folder chosen again needs no search, because the connections made by the last one
    // keep the node up to date.
    if (reference == sidebarFolderReference_)
        return;
    sidebarFolderReference_ = reference;
    resolveSidebarFolder();
}

void ContentViewModel::resolveSidebarFolder()
{
    // The connections of the last search go first; otherwise each run would add to them and one
    // change would start several searches.
    for (const QMetaObject::Connection& connection : std::as_const(sidebarFolderConnections_))
        disconnect(connection);
    sidebarFolderConnections_.clear();

    // Stays null without a reference, without a selected library, or when the reference belongs to
    // another library. The reference itself is kept, so the folder comes back when its library is
    // selected again.
    FileSystemItemPtr resolved;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    if (sidebarFolderReference_ && library && library->id() == sidebarFolderReference_->libraryID) {
        const QString& path = sidebarFolderReference_->path;
        const auto again = [this] { resolveSidebarFolder(); };
        // A rescan may replace nodes without a change of ids, which notifies no list: the end of
        // a scan and a new structure check, which every rescan makes, are heard as well.
        for (auto signal : {&SampleLibrary::rootItemsChanged, &SampleLibrary::samplesChanged,
                            &SampleLibrary::isScanningChanged, &SampleLibrary::structureValidationChanged})
            sidebarFolderConnections_.append(connect(library.get(), signal, this, again));
        // Down the folders whose path leads to the wanted one; each list on the way is
        // watched, since replacing or removing any node on it may change the answer.
        const QList<FileSystemItemPtr>* level = &library->rootItems();
        // Goes down one level per pass. With the roots /s/A and /s/B and the wanted path /s/A/X,
        // the first pass enters /s/A and the second finds /s/A/X. A level with no match leaves
        // next null, which ends the loop with nothing resolved.
        while (level && !resolved) {
            const QList<FileSystemItemPtr>* next = nullptr;
            for (const FileSystemItemPtr& item : *level) {
                // Files and folders without a child list are passed over, even at the wanted path,
                // so the list taken further down is known to exist.
                if (!item->isFolder() || !item->children())
                    continue;
                if (item->id() == path) {
                    resolved = item;
                    break;
                }
                // The slash test keeps similar names apart: /s/Kicks/A starts with /s/Kick, but
                // the character after that is an s, so the folder is not entered. The index is in
                // range because an equal path was dealt with above, which leaves only longer ones.
                if (path.startsWith(item->id()) && path.at(item->id().size()) == u'/') {
                    sidebarFolderConnections_.append(
                        connect(item.get(), &FileSystemItem::childrenChanged, this, again));
                    next = &*item->children();
                    break;
                }
            }
            level = next;
        }
    }
    // The connections have been renewed in any case; listeners hear only of a different node.
    if (isSameNode(resolved, sidebarSelectedFolder_))
        return;
    sidebarSelectedFolder_ = resolved;
    emit sidebarSelectedFolderChanged();
    refreshDerived();
}

// --- reactions to the library manager ------------------------------------------------------------

void ContentViewModel::followRelocation(const SampleLibraryPtr& library, const QString& from, const QString& to,
                                        const LibraryFileOperations::Replacements& replaced)
{
    // A renamed or moved sample is a new object with a new id: the player and the inspector
    // follow it (the browser's selection is left as it is).
    const auto successor = [&](const SamplePtr& shown) -> SamplePtr {
        // Gives null for a sample that was not replaced, and the callers below then leave theirs
        // alone. The test of shown keeps an empty slot from matching anything.
        for (const auto& [former, now] : replaced)
            if (shown && shown == former)
                return now;
        return nullptr;
    };
    AudioPlayer& player = *audioPlayer_;
    // The player's displayed and current samples are looked up separately, since one may have been
    // replaced and not the other.
    if (const SamplePtr now = successor(player.displayedSample()))
        player.setDisplayedSample(now);
    if (const SamplePtr now = successor(player.currentSample()))
        player.setCurrentSample(now);
    if (const SamplePtr now = successor(inspectedSample_))
        setInspectedSample(now);

    // The selected folder, or the one it lies in, has a new node at its new place, or none.
    if (selectedFolderItem_) {
        const QString path = selectedFolderItem_->url();
        // The added slash limits the match to the folder itself and what lies in it, so moving
        // /s/Kick does not touch a selected /s/Kicks.
        if (path == from || path.startsWith(from + u'/')) {
            // Swaps the old beginning of the path for the new one: with /s/A moved to /s/B and
            // /s/A/X selected, the rest is /X and the node looked up is /s/B/X. An empty new path
            // means there is no new place, and the selection is cleared.
            const FileSystemItemPtr node = to.isEmpty()
                ? nullptr
                : LibraryTree::findFolderItem(to + path.mid(from.size()), library->rootItems());
            setSelectedFolderItem(node);
        }
    }
}

void ContentViewModel::selectedLibraryDidChange()
{
    watchSelectedLibrary();
    // After an ordinary change of library, the selected samples, folder and inspected sample
    // belong to the old one and are dropped. Navigation by the program raises the flag to keep
    // them.
    if (!isNavigatingProgrammatically_) {
        setSelectedSampleIDs({});
        setSelectedFolderItem(nullptr);
        setInspectedSample(nullptr);
    }
    resolveSidebarFolder();
    // Needed even though the setters and the folder search refresh too: they do so only when their
    // own value changed, while the inspector and the toolbar also depend on the library itself.
    refreshDerived();
}

void ContentViewModel::watchSelectedLibrary()
{
    // Cut before the null test below, so that nothing of the former library stays connected when
    // none is selected.
    for (const QMetaObject::Connection& connection : std::as_const(selectedLibraryConnections_))
        disconnect(connection);
    selectedLibraryConnections_.clear();
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    if (!library)
        return;
    const auto refresh = [this] { refreshDerived(); };
    // Changed samples can alter which selected ids still lead to a sample, and the master flag
    // decides whether Copy to Library is shown.
    selectedLibraryConnections_ << connect(library.get(), &SampleLibrary::samplesChanged, this, refresh)
                                << connect(library.get(), &SampleLibrary::isMasterLibraryChanged, this, refresh);
}

void ContentViewModel::watchSampleLibraryScans()
{
    for (const QMetaObject::Connection& connection : std::as_const(scanConnections_))
        disconnect(connection);
    scanConnections_.clear();
    // All libraries are watched, not just the master ones, because any of them may become one
    // later and its flag then joins the list.
    for (const SampleLibraryPtr& library : libraryManager_.libraries()) {
        const auto changed = [this] { sampleLibraryScansDidChange(); };
        scanConnections_ << connect(library.get(), &SampleLibrary::isScanningChanged, this, changed)
                         << connect(library.get(), &SampleLibrary::isMasterLibraryChanged, this, changed);
    }
}

void ContentViewModel::sampleLibraryScansDidChange()
{
    QList<bool> flags = sampleLibraryScanFlags(libraryManager_);
    if (flags == sampleLibraryScanFlags_)
        return;
    sampleLibraryScanFlags_ = std::move(flags);
    // Pitches are counted again only once the last scan has ended: going from true, true to true,
    // false does nothing yet, and false, false starts the count. An empty list, with no sample
    // library left, counts as nothing scanning.
    if (!sampleLibraryScanFlags_.contains(true)) {
        QCoro::Task<> recount = filterCounts_->loadPitches();
        Q_UNUSED(recount);
    }
}

// --- derived values ------------------------------------------------------------------------------

QList<SamplePtr> ContentViewModel::selectedSamples() const
{
    QList<SamplePtr> samples;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    if (!library || selectedSampleIDs_.isEmpty())
        return samples;
    // Walks the library instead of the id set, so the result keeps the library's order and ids
    // without a sample in it drop out.
    for (const SamplePtr& sample : library->samples())
        if (selectedSampleIDs_.contains(sample->id()))
            samples.append(sample);
    return samples;
}

QList<SamplePtr> ContentViewModel::samplesForCopySheet() const
{
    // Dropped samples take precedence over the browser's selection, which serves only when there
    // was no drop.
    if (droppedSampleIDs_.isEmpty())
        return selectedSamples();
    const QSet<QUuid> dropped(droppedSampleIDs_.begin(), droppedSampleIDs_.end());
    QList<SamplePtr> samples;
    // Searches every master library, not just the selected one, so the dropped samples need not
    // belong to the library on screen. The result follows the order of the libraries, not that of
    // the drop.
    for (const SampleLibraryPtr& library : libraryManager_.libraries()) {
        if (!library->isMasterLibrary())
            continue;
        for (const SamplePtr& sample : library->samples())
            if (dropped.contains(sample->id()))
                samples.append(sample);
    }
    return samples;
}

InspectorSelection ContentViewModel::computeInspectorSelection() const
{
    // The first case that fits wins, from the most specific to the whole library. Here the samples
    // found are counted, not the ids: with three ids of which one is found, this case is passed
    // over. A single selected sample is shown only if it is also the inspected one.
    if (const QList<SamplePtr> samples = selectedSamples(); samples.size() >= 2)
        return InspectorSelection::ofSamples(samples);
    if (inspectedSample_)
        return InspectorSelection::ofSample(inspectedSample_);
    // The folder selected in the browser goes before the one in the sidebar, as the latter only
    // sets where the browser starts.
    if (selectedFolderItem_)
        return InspectorSelection::ofFolder(selectedFolderItem_);
    if (sidebarSelectedFolder_)
        return InspectorSelection::ofFolder(sidebarSelectedFolder_);
    if (const SampleLibraryPtr& library = libraryManager_.selectedLibrary())
        return InspectorSelection::ofLibrary(library);
    return InspectorSelection::none();
}

ContentViewModel::ToolbarState ContentViewModel::computeToolbar() const
{
    ToolbarState state;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    state.isPresent = library != nullptr;
    const bool hasSelection = !selectedSampleIDs_.isEmpty();
    if (hasSelection)
        state.selectionText = QString::number(selectedSampleIDs_.size()) + QStringLiteral(" selected");
    // With three samples selected in a master library the text is "3 selected" and both actions
    // are shown; in any other library Copy to Library is left out and Export stays.
    state.showsCopyToLibrary = hasSelection && library && library->isMasterLibrary();
    state.showsExport = hasSelection;
    state.inspectorToolTip = showingInspector_ ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector");
    return state;
}

void ContentViewModel::refreshDerived()
{
    // Each result is compared with the stored one before anything is sent, so this may be called
    // after any change, even several times in a row, without disturbing listeners. The new value
    // is stored first, so that they read the current state.
    if (InspectorSelection selection = computeInspectorSelection(); !(selection == inspectorSelection_)) {
        inspectorSelection_ = std::move(selection);
        emit inspectorSelectionChanged();
    }
    if (ToolbarState state = computeToolbar(); !(state == toolbar_)) {
        toolbar_ = std::move(state);
        emit toolbarChanged();
    }
}

// --- what the columns are built with --------------------------------------------------------------

SidebarArguments ContentViewModel::sidebarArguments()
{
    SidebarArguments arguments;
    arguments.libraryManager = &libraryManager_;
    // This callback and those below capture this object, so the sidebar must be gone before the
    // object is destroyed.
    arguments.onAddLibrary = [this] { showAddCollectionPanel(); };
    arguments.onAddMasterLibrary = [this] { showSampleLibraryPanel(); };
    arguments.onNewLibrary = [this] { openNewLibrarySheet(); };
    arguments.onSamplesDrop = [this](const SampleLibraryPtr& library, const QString& url, const QList<QUuid>& ids) {
        dropSamples(library, url, ids);
    };
    arguments.onFolderSelect = [this](const SampleLibraryPtr& library, const FileSystemItemPtr& folder) {
        selectFolder(library, folder);
    };
    arguments.onMoveToFolder = [this](const QList<SamplePtr>& samples, const QString& url, const SampleLibraryPtr& library) {
        moveSamplesToFolder(samples, url, library);
    };
    arguments.onMoveFolderToFolder = [this](const QString& from, const QString& to, const SampleLibraryPtr& library) {
        moveFolderToFolder(from, to, library);
    };
    // Unlike the drop and move callbacks above, this one hands the result of the call back to the
    // sidebar. The arguments come by value and are moved on, so nothing refers to the caller's
    // variables.
    arguments.onImportToFolder = [this](QList<QString> urls, QString to, SampleLibraryPtr library) {
        return importToFolder(std::move(urls), std::move(to), std::move(library));
    };
    using Self = ContentViewModel;
    // Passed without a setter: the sidebar follows this folder but changes it through
    // onFolderSelect. The browse filter after it has a setter and can be written directly.
    arguments.selectedSidebarFolder =
        Observed<FileSystemItemPtr>::of(this, &Self::sidebarSelectedFolder, &Self::sidebarSelectedFolderChanged);
    arguments.browseFilter =
        Binding<BrowseFilter>::of(this, &Self::browseFilter, &Self::setBrowseFilter, &Self::browseFilterChanged);
    using Expansion = SidebarExpansion;
    // The expansion state lives in an object of its own, so these bindings listen to that object's
    // signals and not to the ones of this class.
    Expansion* expansion = sidebarExpansion_;
    arguments.expandedLibraryPaths =
        Binding<QSet<QString>>::of(expansion, &Expansion::expandedLibraryPaths, &Expansion::setExpandedLibraryPaths,
                                   &Expansion::expandedLibraryPathsChanged);
    arguments.expandedFolders = Binding<QSet<QString>>::of(
        expansion, &Expansion::expandedFolders, &Expansion::setExpandedFolders, &Expansion::expandedFoldersChanged);
    arguments.scrollToFolderID = Binding<std::optional<QString>>::of(
        expansion, &Expansion::scrollToFolderID, &Expansion::setScrollToFolderID, &Expansion::scrollToFolderIDChanged);
    return arguments;
}

BrowserArguments ContentViewModel::browserArguments()
{
    using Self = ContentViewModel;
    BrowserArguments arguments;
    // The selected library and the list of libraries are read straight from the manager, so there
    // is no second copy here to keep in step.
    arguments.library = Observed<SampleLibraryPtr>::of(&libraryManager_, &LibraryManager::selectedLibrary,
                                                       &LibraryManager::selectedLibraryChanged);
    arguments.libraries = Observed<QList<SampleLibraryPtr>>::of(&libraryManager_, &LibraryManager::libraries,
                                                                &LibraryManager::librariesChanged);
    arguments.selectedSampleIDs = Binding<QSet<QUuid>>::of(this, &Self::selectedSampleIDs, &Self::setSelectedSampleIDs,
                                                           &Self::selectedSampleIDsChanged);
    arguments.selectedFolderItem = Binding<FileSystemItemPtr>::of(
        this, &Self::selectedFolderItem, &Self::setSelectedFolderItem, &Self::selectedFolderItemChanged);
    arguments.inspectedSample = Binding<SamplePtr>::of(this, &Self::inspectedSample, &Self::setInspectedSample,
                                                       &Self::inspectedSampleChanged);
    arguments.audioPlayer = audioPlayer_.get();
    arguments.searchText =
        Binding<QString>::of(this, &Self::searchText, &Self::setSearchText, &Self::searchTextChanged);
    // The folder chosen in the sidebar is the browser's root; having no setter, the browser cannot
    // move it from this side.
    arguments.sidebarRootFolder =
        Observed<FileSystemItemPtr>::of(this, &Self::sidebarSelectedFolder, &Self::sidebarSelectedFolderChanged);
    arguments.browseFilter = Observed<BrowseFilter>::of(this, &Self::browseFilter, &Self::browseFilterChanged);
    // The browser only reads the request. Clearing it is left to the timer that the setter starts.
    arguments.scrollToSampleID =
        Observed<std::optional<QUuid>>::of(this, &Self::scrollToSampleID, &Self::scrollToSampleIDChanged);
    arguments.sampleFilters = Binding<SampleFilters>::of(this, &Self::sampleFilters, &Self::setSampleFilters,
                                                         &Self::sampleFiltersChanged);
    FilterCounts* counts = filterCounts_;
    arguments.availableTags =
        Observed<QList<QString>>::of(counts, &FilterCounts::availableTags, &FilterCounts::availableTagsChanged);
    arguments.tagCounts =
        Observed<QHash<QString, int>>::of(counts, &FilterCounts::tagCounts, &FilterCounts::tagCountsChanged);
    arguments.availableRatings =
        Observed<QList<qint64>>::of(counts, &FilterCounts::availableRatings, &FilterCounts::availableRatingsChanged);
    arguments.ratingCounts =
        Observed<QHash<qint64, int>>::of(counts, &FilterCounts::ratingCounts, &FilterCounts::ratingCountsChanged);
    arguments.pitchCounts =
        Observed<QHash<QString, int>>::of(counts, &FilterCounts::pitchCounts, &FilterCounts::pitchCountsChanged);
    // Captures the manager instead of this object and asks for the selected library when the call
    // is made, not when the arguments are built.
    arguments.onTrashItem = [manager = &libraryManager_](QString url) {
        return manager->fileOperations().trashItem(std::move(url), manager->selectedLibrary());
    };
    arguments.onRenameFile = [this](QString from, QString to) { return renameFile(std::move(from), std::move(to)); };
    arguments.makePlayer = floatingPlayerMaker(
        audioPlayer_.get(), [this] { rescanLibrary(); }, [this](const QString& url) { rescanFolder(url); },
        // The manager, not this window: a save the user asked for completes after the window went.
        [manager = &libraryManager_](SamplePtr sample, SampleFileRefresher::Change change) {
            return manager->refreshSampleFile(std::move(sample), change);
        });
    arguments.onToggleIgnore = [this](const SamplePtr& sample) { toggleIgnore(sample); };
    arguments.onImportFiles = [this](QList<QString> urls, std::optional<QString> to) {
        return importFiles(std::move(urls), std::move(to));
    };
    arguments.onMoveFiles = [this](QList<SamplePtr> samples, QString to) {
        return moveFiles(std::move(samples), std::move(to));
    };
    arguments.onMoveFolder = [this](QString from, QString to) { return moveFolder(std::move(from), std::move(to)); };
    arguments.onCreateFolder = [this](std::optional<QString> parent, QString name) {
        return createFolder(std::move(parent), std::move(name));
    };
    return arguments;
}

InspectorArguments ContentViewModel::inspectorArguments()
{
    InspectorArguments arguments;
    arguments.selection = Observed<InspectorSelection>::of(this, &ContentViewModel::inspectorSelection,
                                                           &ContentViewModel::inspectorSelectionChanged);
    // Made on the same audio player as the browser's, so both show and control one playback.
    arguments.makePlayer = compactPlayerMaker(audioPlayer_.get());
    arguments.libraryManager = &libraryManager_;
    arguments.library = Observed<SampleLibraryPtr>::of(&libraryManager_, &LibraryManager::selectedLibrary,
                                                       &LibraryManager::selectedLibraryChanged);
    arguments.onNavigateToSample = [this](const QString& path) { navigateToSample(path); };
    return arguments;
}

ExportSheetArguments ContentViewModel::exportSheetArguments()
{
    ExportSheetArguments arguments;
    // A list taken at this moment: a later change of the selection does not reach a sheet that is
    // already open.
    arguments.samples = selectedSamples();
    // Without a selected library the collection type keeps the default of the arguments.
    if (const SampleLibraryPtr& library = libraryManager_.selectedLibrary())
        arguments.collectionType = library->collectionType();
    arguments.exportManager = exportManager_.get();
    // Writing false through this binding runs the setter, which announces the change, so the code
    // that shows the sheet hears of it.
    arguments.isPresented = Binding<bool>::of(this, &ContentViewModel::showingExportSheet,
                                              &ContentViewModel::setShowingExportSheet,
                                              &ContentViewModel::showingExportSheetChanged);
    return arguments;
}

NewLibrarySheetArguments ContentViewModel::newLibrarySheetArguments()
{
    NewLibrarySheetArguments arguments;
    arguments.libraryManager = &libraryManager_;
    arguments.isPresented = Binding<bool>::of(this, &ContentViewModel::showingNewLibrarySheet,
                                              &ContentViewModel::setShowingNewLibrarySheet,
                                              &ContentViewModel::showingNewLibrarySheetChanged);
    return arguments;
}

CopyToLibrarySheetArguments ContentViewModel::copyToLibrarySheetArguments()
{
    CopyToLibrarySheetArguments arguments;
    // Has to be read while the sheet's flag is still set, because lowering it clears the dropped
    // ids and the selection would be used instead.
    arguments.samples = samplesForCopySheet();
    arguments.libraryManager = &libraryManager_;
    arguments.isPresented = Binding<bool>::of(this, &ContentViewModel::showingCopyToLibrarySheet,
                                              &ContentViewModel::setShowingCopyToLibrarySheet,
                                              &ContentViewModel::showingCopyToLibrarySheetChanged);
    // Both are copied, so the sheet keeps its target even after the members are reset on closing.
    arguments.preselectedLibrary = dropTargetLibrary_;
    arguments.preselectedFolderURL = dropTargetFolderURL_;
    return arguments;
}
