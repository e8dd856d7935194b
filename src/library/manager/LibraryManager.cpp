/*
 * Owns the list of libraries and the selected one, and joins the services that scan, analyse,
 * pre-cache, refresh and edit them. The services do the work; the manager connects their signals
 * to its own, so observers deal with one object. A finished library scan leads on to waveform
 * pre-caching, and the scanner can start background analysis through a callback. Coroutines that
 * touch the manager after a wait test a QPointer first. At the end, running work is cancelled
 * before it is waited for.
 */
#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "model/metadata/MetadataStore.h"
#include "model/templates/PresetManager.h"
#include "platform/LibraryAccess.h"
#include "platform/Observable.h"
#include "platform/SameIds.h"
#include "platform/UserDefaults.h"

#include <QPointer>

#include <algorithm>

LibraryManager::Collaborators LibraryManager::sharedCollaborators()
{
    // The metadata store and the settings are given as functions, so neither is fetched while this
    // value is being built.
    return {AudioAnalyzer::shared(), [] () -> MetadataStore& { return MetadataStore::shared(); },
            WaveformGenerator::shared(), [] () -> UserDefaults& { return UserDefaults::standard(); }};
}

LibraryManager::LibraryManager() : LibraryManager(sharedCollaborators()) {}

LibraryManager::LibraryManager(Collaborators collaborators)
    : undoManager_(std::make_unique<UndoManager>()),
      converter_(std::make_shared<AudioConverter>()),
      collaborators_(std::move(collaborators))
{
    // Every library's scan or analysis reads the analysis cache: its index loads while the
    // settings are read and the libraries restored.
    collaborators_.analyzer.cache().loadInBackground();
    // The order matters: the scanner below is given the store, and the file operations are given
    // the undo manager made in the initialiser list.
    store_ = std::make_unique<LibraryStore>(collaborators_.settings);
    scheduler_ = std::make_unique<AnalysisScheduler>(collaborators_.analyzer);
    precacher_ = std::make_unique<WaveformPrecacher>(collaborators_.waveforms);
    refresher_ = std::make_unique<SampleFileRefresher>(collaborators_.analyzer, collaborators_.waveforms);
    // The services' state is the manager's to publish.
    connect(scheduler_.get(), &AnalysisScheduler::backgroundAnalysisTaskChanged, this,
            &LibraryManager::backgroundAnalysisTaskChanged);
    connect(scheduler_.get(), &AnalysisScheduler::prioritySamplesChanged, this, &LibraryManager::prioritySamplesChanged);
    connect(precacher_.get(), &WaveformPrecacher::isPrecachingWaveformsChanged, this,
            &LibraryManager::isPrecachingWaveformsChanged);
    connect(precacher_.get(), &WaveformPrecacher::precachingLibraryNameChanged, this,
            &LibraryManager::precachingLibraryNameChanged);
    connect(precacher_.get(), &WaveformPrecacher::precachingProgressChanged, this,
            &LibraryManager::precachingProgressChanged);
    connect(precacher_.get(), &WaveformPrecacher::waveformPrecacheTaskChanged, this,
            &LibraryManager::waveformPrecacheTaskChanged);
    // The scanner's callback may come after the manager has gone, so it tests this pointer before
    // it reaches the scheduler.
    QPointer<LibraryManager> self(this);
    scanner_ = std::make_unique<LibraryScanner>(
        collaborators_.analyzer, collaborators_.metadataStore, *store_, [self](const SampleLibraryPtr& library) {
            if (self)
                self->scheduler_->startBackgroundAnalysis(library);
        });
    // Scans that follow a file operation end like every scan: with pre-caching.
    fileOperations_ = std::make_unique<LibraryFileOperations>(
        collaborators_.analyzer, collaborators_.metadataStore, *undoManager_,
        LibraryFileOperations::Libraries{
            [this](SampleLibraryPtr library) { return scanLibrary(std::move(library), false); },
            [this](QString folderURL, SampleLibraryPtr library) {
                return rescanFolder(std::move(folderURL), std::move(library));
            },
            [this] { return libraries_; }});
    connect(fileOperations_.get(), &LibraryFileOperations::undoRegistered, this, &LibraryManager::updateUndoState);
    connect(&PresetManager::shared(), &PresetManager::customPresetsChanged, this,
            &LibraryManager::collectionTypesInUseChanged);
    connect(this, &LibraryManager::librariesChanged, this, &LibraryManager::collectionTypesInUseChanged);
    // Comes last, when the services exist and the signals are connected, so changes made while
    // restoring are passed on.
    restoreLibraries();
}

LibraryManager::~LibraryManager()
{
    // Cancelling comes first so that no new work is begun while the cache load is waited for.
    scheduler_->cancel();
    precacher_->cancel();
    // The cache outlives the manager; the load the manager started must not run on into the
    // process's end.
    collaborators_.analyzer.cache().waitForBackgroundLoad();
}

void LibraryManager::finishForQuit()
{
    scheduler_->cancel();
    precacher_->cancel();
    // Cancelled runs start nothing new once the event loop has stopped; what is already
    // running ends, and its results are written before the process goes.
    precacher_->waitForWork();
    collaborators_.analyzer.cache().waitForBackgroundLoad();
    collaborators_.analyzer.finishPendingWork();
}

QCoro::Task<> LibraryManager::refreshSampleFile(SamplePtr sample, SampleFileRefresher::Change change)
{
    // A sample that belongs to none of the libraries is refreshed as generic. The lookup has to
    // come before the sample is moved into the call below.
    CollectionType type = CollectionType::builtIn(BuiltInModule::generic);
    if (const SampleLibraryPtr library = SampleLibrary::of(*sample, libraries_))
        type = library->collectionType();
    QCoro::Task<> refreshing = refresher_->refresh(std::move(sample), type, change);
    co_await refreshing;
}

void LibraryManager::setLibraries(const QList<SampleLibraryPtr>& libraries)
{
    // The same ids mean the list looks unchanged to observers, so the new pointers are stored
    // without a signal.
    if (sameIds(libraries_, libraries)) {
        libraries_ = libraries;
        return;
    }
    // Newcomers are connected before the list is replaced and announced, so a change made in
    // response to the signal is already noticed.
    for (const auto& library : libraries)
        if (!libraries_.contains(library))
            watchLibrary(library);
    libraries_ = libraries;
    emit librariesChanged();
}

void LibraryManager::watchLibrary(const SampleLibraryPtr& library)
{
    if (!library)
        return;
    // Both properties decide what collectionTypesInUse returns. The unique connection keeps a
    // library that was removed and added again from signalling twice.
    connect(library.get(), &SampleLibrary::isMasterLibraryChanged, this,
            &LibraryManager::collectionTypesInUseChanged, Qt::UniqueConnection);
    connect(library.get(), &SampleLibrary::collectionTypeChanged, this,
            &LibraryManager::collectionTypesInUseChanged, Qt::UniqueConnection);
}

void LibraryManager::setSelectedLibrary(const SampleLibraryPtr& library)
{
    // Two libraries are compared by id; when one side is null, they are the same only if both are.
    // A new object with the same id is stored without a signal.
    const bool same = library && selectedLibrary_ ? library->id() == selectedLibrary_->id()
                                                  : library == selectedLibrary_;
    selectedLibrary_ = library;
    if (!same)
        emit selectedLibraryChanged();
}

void LibraryManager::setCanUndo(bool value) { setObservable(this, canUndo_, value, &LibraryManager::canUndoChanged); }
void LibraryManager::setCanRedo(bool value) { setObservable(this, canRedo_, value, &LibraryManager::canRedoChanged); }

void LibraryManager::setUndoActionName(const QString& value)
{
    setObservable(this, undoActionName_, value, &LibraryManager::undoActionNameChanged);
}

void LibraryManager::setRedoActionName(const QString& value)
{
    setObservable(this, redoActionName_, value, &LibraryManager::redoActionNameChanged);
}

// Collects the types in a set, then walks the modules and presets to give a stable order without
// duplicates: built-in modules first, custom presets after them. Master libraries do not count and
// generic is left out. A custom type whose preset no longer exists is not listed.
QList<CollectionType> LibraryManager::collectionTypesInUse() const
{
    QSet<CollectionType> inUse;
    for (const auto& library : libraries_)
        if (!library->isMasterLibrary())
            inUse.insert(library->collectionType());

    QList<CollectionType> result;
    for (const BuiltInModule& module : BuiltInModule::allCases()) {
        if (module.rawValue() == QLatin1String("generic"))
            continue;
        if (inUse.contains(CollectionType(module)))
            result.append(CollectionType(module));
    }
    for (const CustomPreset& preset : PresetManager::shared().customPresets()) {
        const CollectionType type = CollectionType::custom(preset.id);
        if (inUse.contains(type))
            result.append(type);
    }
    return result;
}

// Copies the undo manager's state into the observable properties. It runs on undoRegistered, and
// must also run after whatever else changes the undo stack, or the properties go stale.
void LibraryManager::updateUndoState()
{
    setCanUndo(undoManager_->canUndo());
    setCanRedo(undoManager_->canRedo());
    setUndoActionName(undoManager_->undoActionName());
    setRedoActionName(undoManager_->redoActionName());
}

QCoro::Task<> LibraryManager::scanLibrary(SampleLibraryPtr library, bool detectType)
{
    QPointer<LibraryManager> self(this);
    QCoro::Task<> scanning = scanner_->scanLibrary(library, detectType);
    co_await scanning;
    // The manager may be destroyed during the scan. The library is held by the coroutine's own
    // parameter, so it is still there to pre-cache.
    if (self)
        self->precacher_->precacheWaveformsInBackground(library);
}

QCoro::Task<> LibraryManager::rescanFolder(QString folderURL, SampleLibraryPtr library)
{
    // Held across the waits below, so the folder stays accessible until the coroutine ends,
    // whichever branch is taken.
    const LibraryAccess access(library->url());
    if (const FileSystemItemPtr folder = LibraryTree::findFolderItem(folderURL, library->rootItems())) {
        QCoro::Task<> rescanning = scanner_->rescanFolder(folder, library);
        co_await rescanning;
    } else {
        // The folder is not in the library's tree, for instance because it is new, so there is no
        // item to rescan and the whole library is scanned instead.
        QCoro::Task<> scanning = scanLibrary(library, false);
        co_await scanning;
    }
}
