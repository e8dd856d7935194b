/*
 * Routes each sheet's flag through setObservable with its own signal. The copy sheet's flag also
 * governs the stored drop: dropSamples fills it in and then raises the flag, and lowering the flag
 * clears it again.
 */
#include "views/main/state/SheetPresentation.h"

#include "platform/Observable.h"

void SheetPresentation::setShowingExportSheet(bool value)
{
    setObservable(this, showingExportSheet_, value, &SheetPresentation::showingExportSheetChanged);
}

void SheetPresentation::setShowingNewLibrarySheet(bool value)
{
    setObservable(this, showingNewLibrarySheet_, value, &SheetPresentation::showingNewLibrarySheetChanged);
}

void SheetPresentation::setShowingCopyToLibrarySheet(bool value)
{
    if (!setObservable(this, showingCopyToLibrarySheet_, value, &SheetPresentation::showingCopyToLibrarySheetChanged))
        return;
    if (!value) {
        dropTargetLibrary_.reset();
        dropTargetFolderURL_.reset();
        droppedSampleIDs_.clear();
    }
}

void SheetPresentation::dropSamples(const SampleLibraryPtr& library, const QString& destinationURL,
                                    const QList<QUuid>& sampleIDs)
{
    // Stored before the flag goes up, so whoever hears showingCopyToLibrarySheetChanged already
    // reads this drop's library, folder and samples.
    dropTargetLibrary_ = library;
    dropTargetFolderURL_ = destinationURL;
    droppedSampleIDs_ = sampleIDs;
    setShowingCopyToLibrarySheet(true);
}
