/*
 * Wires the window's columns and sheets to its state by filling one arguments struct for each.
 * State that a view may change goes in as a Binding (getter, setter and change signal), state that
 * it may only follow as an Observed without a setter, and requests as callbacks or action sets.
 * The columns thereby meet in shared objects: a filter set in the sidebar reaches the browser
 * through the same BrowseOptions. The sheet functions also read some values once, at the call.
 */
#include "views/main/state/ScreenArguments.h"

#include "audio/player/AudioPlayer.h"
#include "library/manager/LibraryManager.h"
#include "views/main/ContentViewState.h"
#include "views/main/EmbeddedViews.h"

SidebarArguments ScreenArguments::sidebar() const
{
    SidebarArguments arguments;
    arguments.libraryManager = &window_.libraryManager();
    // The callbacks capture this local pointer and not `this`, so they do not depend on this
    // ScreenArguments living on; the window's objects must outlive them.
    LibraryRequests* requests = &window_.libraryRequests();
    arguments.onAddLibrary = [requests] { requests->showAddCollectionPanel(); };
    arguments.onAddMasterLibrary = [requests] { requests->showSampleLibraryPanel(); };
    SheetPresentation* sheets = &window_.sheets();
    arguments.onNewLibrary = [sheets] { sheets->openNewLibrarySheet(); };
    arguments.onSamplesDrop = [sheets](const SampleLibraryPtr& library, const QString& url, const QList<QUuid>& ids) {
        sheets->dropSamples(library, url, ids);
    };
    // The way back for selectedSidebarFolder below, which is read-only: a click asks the window to
    // select the folder, and the sidebar then learns of the result through
    // sidebarSelectedFolderChanged.
    arguments.onFolderSelect = [window = &window_](const SampleLibraryPtr& library, const FileSystemItemPtr& folder) {
        window->selectFolder(library, folder);
    };
    arguments.libraryActions = requests->actions();
    using Self = ContentViewState;
    arguments.selectedSidebarFolder =
        Observed<FileSystemItemPtr>::of(&window_, &Self::sidebarSelectedFolder, &Self::sidebarSelectedFolderChanged);
    using Options = BrowseOptions;
    // Writable here but only observed in browser(), so of these two columns the sidebar alone sets
    // the tag or rating filter.
    arguments.browseFilter = Binding<BrowseFilter>::of(&window_.browseOptions(), &Options::browseFilter, &Options::setBrowseFilter,
                                                       &Options::browseFilterChanged);
    using Expansion = SidebarExpansion;
    Expansion* expansion = &window_.sidebarExpansion();
    arguments.expandedLibraryPaths =
        Binding<QSet<QString>>::of(expansion, &Expansion::expandedLibraryPaths, &Expansion::setExpandedLibraryPaths,
                                   &Expansion::expandedLibraryPathsChanged);
    arguments.expandedFolders = Binding<QSet<QString>>::of(
        expansion, &Expansion::expandedFolders, &Expansion::setExpandedFolders, &Expansion::expandedFoldersChanged);
    // Writable as well, so a scroll request can be taken back by setting it to nullopt.
    arguments.scrollToFolderID = Binding<std::optional<QString>>::of(
        expansion, &Expansion::scrollToFolderID, &Expansion::setScrollToFolderID, &Expansion::scrollToFolderIDChanged);
    return arguments;
}

BrowserArguments ScreenArguments::browser() const
{
    using Self = ContentViewState;
    BrowserArguments arguments;
    // The browser follows the selected library and the list of libraries but gets no setter for
    // either.
    arguments.library = Observed<SampleLibraryPtr>::of(&window_.libraryManager(), &LibraryManager::selectedLibrary,
                                                       &LibraryManager::selectedLibraryChanged);
    arguments.libraries = Observed<QList<SampleLibraryPtr>>::of(&window_.libraryManager(), &LibraryManager::libraries,
                                                                &LibraryManager::librariesChanged);
    using Selection = WindowSelection;
    Selection* selection = &window_.selection();
    // The three selection values come from one WindowSelection, each with its own signal, so a
    // change to one does not by itself notify the others.
    arguments.selectedSampleIDs = Binding<QSet<QUuid>>::of(
        selection, &Selection::selectedSampleIDs, &Selection::setSelectedSampleIDs, &Selection::selectedSampleIDsChanged);
    arguments.selectedFolderItem = Binding<FileSystemItemPtr>::of(
        selection, &Selection::selectedFolderItem, &Selection::setSelectedFolderItem, &Selection::selectedFolderItemChanged);
    arguments.inspectedSample = Binding<SamplePtr>::of(selection, &Selection::inspectedSample,
                                                       &Selection::setInspectedSample, &Selection::inspectedSampleChanged);
    arguments.audioPlayer = &window_.audioPlayer();
    ShownSample* shown = &window_.shownSample();
    // The setter is show(), not a plain assignment by name: what the browser writes here goes
    // through ShownSample.
    arguments.shownSample =
        Binding<SamplePtr>::of(shown, &ShownSample::sample, &ShownSample::show, &ShownSample::sampleChanged);
    using Options = BrowseOptions;
    arguments.searchText = Binding<QString>::of(&window_.browseOptions(), &Options::searchText, &Options::setSearchText,
                                                &Options::searchTextChanged);
    // The same property the sidebar observes, which keeps both columns on one folder.
    arguments.sidebarRootFolder =
        Observed<FileSystemItemPtr>::of(&window_, &Self::sidebarSelectedFolder, &Self::sidebarSelectedFolderChanged);
    arguments.browseFilter =
        Observed<BrowseFilter>::of(&window_.browseOptions(), &Options::browseFilter, &Options::browseFilterChanged);
    arguments.scrollToSampleID =
        Observed<std::optional<QUuid>>::of(&window_, &Self::scrollToSampleID, &Self::scrollToSampleIDChanged);
    arguments.sampleFilters = Binding<SampleFilters>::of(&window_.browseOptions(), &Options::sampleFilters,
                                                         &Options::setSampleFilters, &Options::sampleFiltersChanged);
    // What the filter bar can offer, with counts, is read-only and comes from FilterCounts; the
    // choices made from it are written to sampleFilters above.
    FilterCounts* counts = &window_.filterCounts();
    arguments.filterOffers.availableTags =
        Observed<QList<QString>>::of(counts, &FilterCounts::availableTags, &FilterCounts::availableTagsChanged);
    arguments.filterOffers.tagCounts =
        Observed<QHash<QString, int>>::of(counts, &FilterCounts::tagCounts, &FilterCounts::tagCountsChanged);
    arguments.filterOffers.availableRatings =
        Observed<QList<qint64>>::of(counts, &FilterCounts::availableRatings, &FilterCounts::availableRatingsChanged);
    arguments.filterOffers.ratingCounts =
        Observed<QHash<qint64, int>>::of(counts, &FilterCounts::ratingCounts, &FilterCounts::ratingCountsChanged);
    arguments.filterOffers.pitchCounts =
        Observed<QHash<QString, int>>::of(counts, &FilterCounts::pitchCounts, &FilterCounts::pitchCountsChanged);
    LibraryRequests* requests = &window_.libraryRequests();
    arguments.libraryActions = requests->actions();
    // Built on the same audio player as the inspector's compact player, so both control one
    // playback.
    arguments.makePlayer = floatingPlayerMaker(&window_.audioPlayer(), &window_.libraryManager());
    return arguments;
}

InspectorArguments ScreenArguments::inspector() const
{
    InspectorArguments arguments;
    // The window hands over the inspector's selection as one value, so the inspector need not
    // combine the selection's separate signals.
    arguments.selection = Observed<InspectorSelection>::of(&window_, &ContentViewState::inspectorSelection,
                                                           &ContentViewState::inspectorSelectionChanged);
    arguments.makePlayer = compactPlayerMaker(&window_.audioPlayer());
    arguments.libraryManager = &window_.libraryManager();
    arguments.libraryActions = window_.libraryRequests().actions();
    arguments.library = Observed<SampleLibraryPtr>::of(&window_.libraryManager(), &LibraryManager::selectedLibrary,
                                                       &LibraryManager::selectedLibraryChanged);
    RelatedSampleJump* jump = &window_.relatedSampleJump();
    // RelatedSampleJump is no QObject and has no change signal, so this is made from a bare getter
    // that asks the jump whenever it runs. It is true from the start of a jump until its sample is
    // selected, while the library and folder are only passing through.
    arguments.passing = Observed<bool>([jump] { return jump->isSampleOnItsWay(); }, {});
    arguments.onNavigateToSample = [jump](const QString& path) { jump->navigateToSample(path); };
    return arguments;
}

ExportSheetArguments ScreenArguments::exportSheet() const
{
    ExportSheetArguments arguments;
    // Samples and library are read at the call, unlike the Binding below, so these arguments
    // should be built when the sheet opens; a later selection does not alter them.
    arguments.samples = window_.selection().selectedSamples();
    arguments.library = window_.libraryManager().selectedLibrary();
    // With no library selected, collectionType keeps the default of ExportSheetArguments.
    if (arguments.library)
        arguments.collectionType = arguments.library->collectionType();
    arguments.exportManager = &window_.exportManager();
    // The sheet shares the flag that shows it: writing false through the Binding closes it for the
    // window too.
    arguments.isPresented = Binding<bool>::of(&window_.sheets(), &SheetPresentation::showingExportSheet,
                                              &SheetPresentation::setShowingExportSheet,
                                              &SheetPresentation::showingExportSheetChanged);
    return arguments;
}

NewLibrarySheetArguments ScreenArguments::newLibrarySheet() const
{
    NewLibrarySheetArguments arguments;
    arguments.libraryManager = &window_.libraryManager();
    arguments.isPresented = Binding<bool>::of(&window_.sheets(), &SheetPresentation::showingNewLibrarySheet,
                                              &SheetPresentation::setShowingNewLibrarySheet,
                                              &SheetPresentation::showingNewLibrarySheetChanged);
    return arguments;
}

CopyToLibrarySheetArguments ScreenArguments::copyToLibrarySheet() const
{
    CopyToLibrarySheetArguments arguments;
    // Asks the window which samples to copy and not the selection directly, as exportSheet() does.
    arguments.samples = window_.samplesForCopySheet();
    arguments.libraryManager = &window_.libraryManager();
    arguments.isPresented = Binding<bool>::of(&window_.sheets(), &SheetPresentation::showingCopyToLibrarySheet,
                                              &SheetPresentation::setShowingCopyToLibrarySheet,
                                              &SheetPresentation::showingCopyToLibrarySheetChanged);
    // The drop target is read once, so it has to be set in the SheetPresentation before this is
    // called.
    arguments.preselectedLibrary = window_.sheets().dropTargetLibrary();
    arguments.preselectedFolderURL = window_.sheets().dropTargetFolderURL();
    return arguments;
}
