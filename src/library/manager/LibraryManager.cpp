#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "model/metadata/MetadataStore.h"
#include "model/templates/PresetManager.h"
#include "platform/LibraryAccess.h"
#include "platform/Observable.h"
#include "platform/UserDefaults.h"

#include <QPointer>

#include <algorithm>

namespace {

template <typename T>
bool sameIds(const QList<std::shared_ptr<T>>& a, const QList<std::shared_ptr<T>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x && y ? x->id() == y->id() : x == y;
    });
}

} // namespace

LibraryManager::Collaborators LibraryManager::sharedCollaborators()
{
    return {AudioAnalyzer::shared(), [] () -> MetadataStore& { return MetadataStore::shared(); },
            WaveformGenerator::shared(), [] () -> UserDefaults& { return UserDefaults::standard(); }};
}

LibraryManager::LibraryManager() : LibraryManager(sharedCollaborators()) {}

LibraryManager::LibraryManager(Collaborators collaborators)
    : undoManager_(std::make_unique<UndoManager>()),
      converter_(std::make_shared<AudioConverter>()),
      collaborators_(std::move(collaborators)),
      store_(std::make_unique<LibraryStore>(collaborators_.settings))
{
    QPointer<LibraryManager> self(this);
    scanner_ = std::make_unique<LibraryScanner>(
        collaborators_.analyzer, collaborators_.metadataStore, *store_, [self](const SampleLibraryPtr& library) {
            if (self)
                self->startBackgroundAnalysis(library);
        });
    connect(&PresetManager::shared(), &PresetManager::customPresetsChanged, this,
            &LibraryManager::collectionTypesInUseChanged);
    connect(this, &LibraryManager::librariesChanged, this, &LibraryManager::collectionTypesInUseChanged);
    restoreLibraries();
}

LibraryManager::~LibraryManager()
{
    if (backgroundAnalysisTask_)
        backgroundAnalysisTask_->cancel();
    if (waveformPrecacheTask_)
        waveformPrecacheTask_->cancel();
}

void LibraryManager::setLibraries(const QList<SampleLibraryPtr>& libraries)
{
    if (sameIds(libraries_, libraries)) {
        libraries_ = libraries;
        return;
    }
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
    connect(library.get(), &SampleLibrary::isMasterLibraryChanged, this,
            &LibraryManager::collectionTypesInUseChanged, Qt::UniqueConnection);
    connect(library.get(), &SampleLibrary::collectionTypeChanged, this,
            &LibraryManager::collectionTypesInUseChanged, Qt::UniqueConnection);
}

void LibraryManager::setSelectedLibrary(const SampleLibraryPtr& library)
{
    const bool same = library && selectedLibrary_ ? library->id() == selectedLibrary_->id()
                                                  : library == selectedLibrary_;
    selectedLibrary_ = library;
    if (!same)
        emit selectedLibraryChanged();
}

void LibraryManager::setIsPrecachingWaveforms(bool value)
{
    setObservable(this, isPrecachingWaveforms_, value, &LibraryManager::isPrecachingWaveformsChanged);
}

void LibraryManager::setPrecachingLibraryName(const QString& value)
{
    setObservable(this, precachingLibraryName_, value, &LibraryManager::precachingLibraryNameChanged);
}

void LibraryManager::setPrecachingProgress(double value)
{
    setObservable(this, precachingProgress_, value, &LibraryManager::precachingProgressChanged);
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

void LibraryManager::setBackgroundAnalysisTask(const TaskHandlePtr& task)
{
    setObservable(this, backgroundAnalysisTask_, task, &LibraryManager::backgroundAnalysisTaskChanged);
}

void LibraryManager::setPrioritySamples(const QList<SamplePtr>& samples)
{
    const bool same = sameIds(prioritySamples_, samples);
    prioritySamples_ = samples;
    if (!same)
        emit prioritySamplesChanged();
}

void LibraryManager::setWaveformPrecacheTask(const TaskHandlePtr& task)
{
    setObservable(this, waveformPrecacheTask_, task, &LibraryManager::waveformPrecacheTaskChanged);
}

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
    if (self)
        self->precacheWaveforms(library);
}

QCoro::Task<> LibraryManager::rescanFolder(QString folderURL, SampleLibraryPtr library)
{
    const LibraryAccess access(library->url());
    if (const FileSystemItemPtr folder = findFolderItem(folderURL, library->rootItems())) {
        QCoro::Task<> rescanning = scanner_->rescanFolder(folder, library);
        co_await rescanning;
    } else {
        QCoro::Task<> scanning = scanLibrary(library, false);
        co_await scanning;
    }
}
