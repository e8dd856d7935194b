#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/browser/filtering/FilterOffers.h"
#include "views/common/Binding.h"
#include "views/common/BrowseFilter.h"
#include "views/common/LibraryActions.h"
#include "views/common/SampleFilters.h"
#include "views/common/SampleView.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class AudioPlayer;

// What the main window hands the sample browser when it builds it: a binding for every piece of
// window state it changes, an observed value for state it only reads, and the library actions
// it asks, always for the library it shows at the moment of the call. The window's services are
// passed as pointers that are never null and outlive the browser. Locations are file-system
// paths.
struct BrowserArguments {
    Observed<SampleLibraryPtr> library;
    // Every library: a folder dragged onto the browser is moved only from inside one of them.
    Observed<QList<SampleLibraryPtr>> libraries;
    Binding<QSet<QUuid>> selectedSampleIDs;
    Binding<FileSystemItemPtr> selectedFolderItem;
    Binding<SamplePtr> inspectedSample;
    AudioPlayer* audioPlayer = nullptr;
    // Deletes, renames, the Ignore command, new folders, and the drops' moves and imports.
    std::shared_ptr<LibraryActions> libraryActions;
    // The sample the player panel shows; written on each choice of a sample, even the same one.
    Binding<SamplePtr> shownSample;
    Binding<QString> searchText;
    Observed<FileSystemItemPtr> sidebarRootFolder;
    Observed<BrowseFilter> browseFilter;
    Observed<std::optional<QUuid>> scrollToSampleID;
    Binding<SampleFilters> sampleFilters;
    FilterOffers filterOffers;
    // The player panel over the shown sample, with its editor; none where absent (the list alone).
    MakeFloatingPlayer makePlayer;
};
