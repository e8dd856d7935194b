/*
 * Holds the window's choices and announces each change twice, first by its own signal and then
 * through the changed_ callback. Sample ids are turned into samples only on request, against the
 * library selected at that moment.
 */
#include "views/main/state/WindowSelection.h"

#include "library/manager/LibraryManager.h"
#include "platform/Observable.h"

WindowSelection::WindowSelection(LibraryManager& libraryManager, std::function<void()> changed, QObject* parent)
    : QObject(parent), libraryManager_(libraryManager), changed_(std::move(changed))
{
}

void WindowSelection::setSelectedSampleIDs(const QSet<QUuid>& ids)
{
    // The callback is called without a check, so the constructor must be given a non-empty
    // function.
    if (setObservable(this, selectedSampleIDs_, ids, &WindowSelection::selectedSampleIDsChanged))
        changed_();
}

void WindowSelection::setSelectedFolderItem(const FileSystemItemPtr& item)
{
    if (selectedFolderItem_ == item)
        return;
    selectedFolderItem_ = item;
    emit selectedFolderItemChanged();
    changed_();
}

void WindowSelection::setInspectedSample(const SamplePtr& sample)
{
    // The newer object is still stored, so that later readers do not get an outdated one.
    if (sameSample(inspectedSample_, sample)) {
        inspectedSample_ = sample;
        return;
    }
    inspectedSample_ = sample;
    emit inspectedSampleChanged();
    changed_();
}

QList<SamplePtr> WindowSelection::selectedSamples() const
{
    QList<SamplePtr> samples;
    const SampleLibraryPtr& library = libraryManager_.selectedLibrary();
    if (!library || selectedSampleIDs_.isEmpty())
        return samples;
    // Walking the library rather than the set gives a stable order and drops ids the library no
    // longer has.
    for (const SamplePtr& sample : library->samples())
        if (selectedSampleIDs_.contains(sample->id()))
            samples.append(sample);
    return samples;
}
