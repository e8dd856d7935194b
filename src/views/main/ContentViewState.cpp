#include "views/main/ContentViewState.h"

#include "audio/player/AudioPlayer.h"
#include "library/export/ExportManager.h"
#include "library/manager/LibraryManager.h"
#include "library/services/LibraryTree.h"
#include "platform/Observable.h"
#include "views/main/actions/ManagerLibraryActions.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

ContentViewState::ContentViewState(LibraryManager& libraryManager, AudioOutputFactory outputFactory,
                                   std::shared_ptr<LibraryActions> actions, QObject* parent)
    : QObject(parent),
      libraryManager_(libraryManager),
      exportManager_(std::make_unique<ExportManager>()),
      audioPlayer_(std::make_unique<AudioPlayer>(std::move(outputFactory))),
      libraryRequests_(std::make_unique<LibraryRequests>(
          libraryManager, actions ? std::move(actions) : std::make_shared<ManagerLibraryActions>(libraryManager))),
      spaceKeyPlayback_(std::make_unique<SpaceKeyPlayback>(*audioPlayer_, *shownSample_, *selection_)),
      relatedSampleJump_(std::make_unique<RelatedSampleJump>(
          libraryManager, RelatedSampleJump::Window{this, sidebarFolderSelection_, browseOptions_, sidebarExpansion_,
                                                    selection_, [this] { setShowingInspector(true); },
                                                    [this](const QUuid& id) { setScrollToSampleID(id); }}))
{
    connect(sidebarFolderSelection_, &SidebarFolderSelection::folderChanged, this, [this] {
        emit sidebarSelectedFolderChanged();
        refreshDerived();
    });
    connect(&libraryManager_, &LibraryManager::selectedLibraryChanged, this, &ContentViewState::selectedLibraryDidChange);
    // Undo and redo move files too, with no window request behind them.
    connect(&libraryManager_.fileOperations(), &LibraryFileOperations::relocated, this,
            &ContentViewState::followRelocation);
    watchSelectedLibrary();
    refreshDerived();
}

ContentViewState::~ContentViewState()
{
    audioPlayer_->stop();
}

// --- state -----------------------------------------------------------------------------------

void ContentViewState::setShowingInspector(bool value)
{
    if (setObservable(this, showingInspector_, value, &ContentViewState::showingInspectorChanged))
        refreshDerived();
}

void ContentViewState::setScrollToSampleID(const std::optional<QUuid>& id)
{
    if (!setObservable(this, scrollToSampleID_, id, &ContentViewState::scrollToSampleIDChanged) || !id)
        return;
    // A one-shot request: cleared even when a newer one was made meanwhile.
    QTimer::singleShot(100, this, [this] { setScrollToSampleID(std::nullopt); });
}

// --- reactions to the library manager ------------------------------------------------------------

void ContentViewState::followRelocation(const SampleLibraryPtr& library, const QString& from, const QString& to,
                                        const LibraryFileOperations::Replacements& replaced)
{
    // A renamed or moved sample is a new object with a new id: the player and the inspector
    // follow it (the browser's selection is left as it is).
    const auto successor = [&](const SamplePtr& shown) -> SamplePtr {
        for (const auto& [former, now] : replaced)
            if (shown && shown == former)
                return now;
        return nullptr;
    };
    AudioPlayer& player = *audioPlayer_;
    if (const SamplePtr now = successor(shownSample_->sample()))
        shownSample_->replace(now);
    if (const SamplePtr now = successor(player.currentSample()))
        player.setCurrentSample(now);
    if (const SamplePtr now = successor(selection_->inspectedSample()))
        selection_->setInspectedSample(now);

    // The selected folder, or the one it lies in, has a new node at its new place, or none.
    if (const FileSystemItemPtr selected = selection_->selectedFolderItem()) {
        const QString path = selected->url();
        if (path == from || path.startsWith(from + u'/')) {
            const FileSystemItemPtr node = to.isEmpty()
                ? nullptr
                : LibraryTree::findFolderItem(to + path.mid(from.size()), library->rootItems());
            selection_->setSelectedFolderItem(node);
        }
    }
}

void ContentViewState::selectedLibraryDidChange()
{
    watchSelectedLibrary();
    {
        // The inspector follows once the library's folder is known: built for the bare library
        // on the way, it would count every sample only to be replaced by the folder's.
        const QScopedValueRollback holding(holdingDerived_, true);
        if (!relatedSampleJump_->isNavigatingProgrammatically()) {
            selection_->setSelectedSampleIDs({});
            selection_->setSelectedFolderItem(nullptr);
            selection_->setInspectedSample(nullptr);
        }
        sidebarFolderSelection_->resolve();
    }
    refreshDerived();
}

void ContentViewState::watchSelectedLibrary()
{
    for (const QMetaObject::Connection& connection : std::as_const(selectedLibraryConnections_))
        disconnect(connection);
    selectedLibraryConnections_.clear();
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    listedSamples_ = library ? library->samples() : QList<SamplePtr>();
    if (!library)
        return;
    const auto refresh = [this] { refreshDerived(); };
    selectedLibraryConnections_ << connect(library.get(), &SampleLibrary::samplesChanged, this,
                                           [this] {
                                               followRelisted(libraryManager_.selectedLibrary());
                                               refreshDerived();
                                           })
                                << connect(library.get(), &SampleLibrary::isMasterLibraryChanged, this, refresh)
                                // Queued: a rename or move tells of its successors right after its
                                // new list, and those are followed first.
                                << connect(
                                       library.get(), &SampleLibrary::samplesChanged, this,
                                       [this] { followListedSamples(libraryManager_.selectedLibrary()); },
                                       Qt::QueuedConnection);
}

void ContentViewState::followRelisted(const SampleLibraryPtr& library)
{
    // Before anything is drawn from the new list, so that the browser, the inspector, the player
    // and the toolbar agree from its first frame. A file no longer listed is left to
    // followListedSamples, once a rename's successor has taken its place.
    if (!library)
        return;
    const QList<SamplePtr> previous = std::exchange(listedSamples_, library->samples());
    const auto relisted = [&](const SamplePtr& sample) -> SamplePtr {
        if (!sample || sample->libraryURL() != library->url())
            return nullptr;
        const SamplePtr now = library->sampleAt(sample->url());
        return now == sample ? nullptr : now;
    };
    const QScopedValueRollback holding(holdingDerived_, true);
    const QSet<QUuid> selected = relistedSelection(library, previous);
    if (const SamplePtr now = relisted(shownSample_->sample()))
        shownSample_->replace(now);
    if (const SamplePtr now = relisted(audioPlayer_->currentSample()))
        audioPlayer_->setCurrentSample(now);
    if (const SamplePtr now = relisted(selection_->inspectedSample()))
        selection_->setInspectedSample(now);
    selection_->setSelectedSampleIDs(selected);
}

QSet<QUuid> ContentViewState::relistedSelection(const SampleLibraryPtr& library, const QList<SamplePtr>& previous) const
{
    // The ids name records of the previous list; those the window holds spare walking it.
    const QSet<QUuid>& ids = selection_->selectedSampleIDs();
    if (ids.isEmpty())
        return ids;
    QSet<QString> paths;
    for (const SamplePtr& held : {selection_->inspectedSample(), shownSample_->sample()})
        if (held && ids.contains(held->id()))
            paths.insert(held->url());
    if (paths.size() < ids.size()) {
        paths.clear();
        for (const SamplePtr& sample : previous)
            if (ids.contains(sample->id()))
                paths.insert(sample->url());
    }
    // A file no longer listed leaves the selection, as a deleted one does.
    QSet<QUuid> relisted;
    for (const SamplePtr& sample : library->samplesWithPaths(paths))
        relisted.insert(sample->id());
    return relisted;
}

void ContentViewState::followListedSamples(const SampleLibraryPtr& library)
{
    // A sample whose file has left the library is let go: the player stops showing it, and it
    // leaves the inspector, which then shows the rest of the selection as the browser does. By
    // path: a folder read again lists new samples for the files still there, and the player and
    // the inspector keep theirs alike. Queued behind the new list, so that a rename's successor
    // has already taken the old sample's place.
    if (!library)
        return;
    const auto left = [&](const SamplePtr& sample) {
        return sample && sample->libraryURL() == library->url() && !library->sampleAt(sample->url());
    };
    if (left(selection_->inspectedSample()))
        selection_->setInspectedSample(nullptr);
    if (const SamplePtr shown = shownSample_->sample(); left(shown)) {
        if (sameSample(audioPlayer_->currentSample(), shown))
            audioPlayer_->stop();
        shownSample_->show(nullptr);
    }
}

// --- derived values ------------------------------------------------------------------------------

QList<SamplePtr> ContentViewState::samplesForCopySheet() const
{
    const QList<QUuid>& droppedIDs = sheets_->droppedSampleIDs();
    if (droppedIDs.isEmpty())
        return selection_->selectedSamples();
    const QSet<QUuid> dropped(droppedIDs.begin(), droppedIDs.end());
    QList<SamplePtr> samples;
    for (const SampleLibraryPtr& library : libraryManager_.libraries()) {
        if (!library->isMasterLibrary())
            continue;
        for (const SamplePtr& sample : library->samples())
            if (dropped.contains(sample->id()))
                samples.append(sample);
    }
    return samples;
}

InspectorSelection ContentViewState::computeInspectorSelection() const
{
    // Fewer than two ids cannot make a selection of samples: the library's samples are not
    // walked for them.
    if (selection_->selectedSampleIDs().size() >= 2) {
        if (const QList<SamplePtr> samples = selection_->selectedSamples(); samples.size() >= 2)
            return InspectorSelection::ofSamples(samples);
    }
    if (const SamplePtr& sample = selection_->inspectedSample())
        return InspectorSelection::ofSample(sample);
    if (const FileSystemItemPtr& folder = selection_->selectedFolderItem())
        return InspectorSelection::ofFolder(folder);
    if (const FileSystemItemPtr& folder = sidebarSelectedFolder())
        return InspectorSelection::ofFolder(folder);
    if (const SampleLibraryPtr& library = libraryManager_.selectedLibrary())
        return InspectorSelection::ofLibrary(library);
    return InspectorSelection::none();
}

ContentViewState::ToolbarState ContentViewState::computeToolbar() const
{
    ToolbarState state;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    state.isPresent = library != nullptr;
    const qsizetype selected = selection_->selectedSampleIDs().size();
    const bool hasSelection = selected > 0;
    if (hasSelection)
        state.selectionText = QString::number(selected) + QStringLiteral(" selected");
    state.showsCopyToLibrary = hasSelection && library && library->isMasterLibrary();
    state.showsExport = hasSelection;
    state.inspectorToolTip = showingInspector_ ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector");
    return state;
}

void ContentViewState::refreshDerived()
{
    if (holdingDerived_)
        return;
    if (InspectorSelection selection = computeInspectorSelection(); !(selection == inspectorSelection_)) {
        inspectorSelection_ = std::move(selection);
        emit inspectorSelectionChanged();
    }
    if (ToolbarState state = computeToolbar(); !(state == toolbar_)) {
        toolbar_ = std::move(state);
        emit toolbarChanged();
    }
}
