#pragma once

#include "library/services/SampleFileRefresher.h"
#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "views/common/Binding.h"
#include "views/common/BrowseFilter.h"
#include "views/common/InspectorSelection.h"
#include "views/common/SampleFilters.h"
#include "views/common/SampleView.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AudioPlayer;
class ExportManager;
class LibraryManager;

// What the main window hands each of its columns and sheets when it builds them: a binding
// for every piece of window state the column changes, an observed value for state it only
// reads, and a callback for every library-manager operation it asks for. The window's
// services are passed as pointers that are never null and outlive the column. Locations are
// file-system paths.

// The library sidebar.
struct SidebarArguments {
    LibraryManager* libraryManager = nullptr;
    std::function<void()> onAddLibrary;       // "Add Collection..."
    std::function<void()> onAddMasterLibrary; // "Add Sample Library..."
    std::function<void()> onNewLibrary;       // "New Collection..."
    // In-application samples dropped on a collection's row (its root or one of its folders).
    std::function<void(const SampleLibraryPtr& library, const QString& destinationURL, const QList<QUuid>& sampleIDs)>
        onSamplesDrop;
    // A library (folder none) or one of its folders was chosen.
    std::function<void(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)> onFolderSelect;
    std::function<void(const QList<SamplePtr>& samples, const QString& destinationURL, const SampleLibraryPtr& library)>
        onMoveToFolder;
    std::function<void(const QString& sourceURL, const QString& destinationURL, const SampleLibraryPtr& library)>
        onMoveFolderToFolder;
    // Awaited by the drop, which removes its temporary copies after it.
    std::function<QCoro::Task<>(QList<QString> fileURLs, QString destinationURL, SampleLibraryPtr library)>
        onImportToFolder;
    Observed<FileSystemItemPtr> selectedSidebarFolder;
    Binding<BrowseFilter> browseFilter;
    Binding<QSet<QString>> expandedLibraryPaths;
    Binding<QSet<QString>> expandedFolders;
    Binding<std::optional<QString>> scrollToFolderID;
};

// The sample browser. Its callbacks act on the library it shows at the moment of the call.
struct BrowserArguments {
    Observed<SampleLibraryPtr> library;
    // Every library: a folder dragged onto the browser is moved only from inside one of them.
    Observed<QList<SampleLibraryPtr>> libraries;
    Binding<QSet<QUuid>> selectedSampleIDs;
    Binding<FileSystemItemPtr> selectedFolderItem;
    Binding<SamplePtr> inspectedSample;
    AudioPlayer* audioPlayer = nullptr;
    Binding<QString> searchText;
    Observed<FileSystemItemPtr> sidebarRootFolder;
    Observed<BrowseFilter> browseFilter;
    Observed<std::optional<QUuid>> scrollToSampleID;
    Binding<SampleFilters> sampleFilters;
    Observed<QList<QString>> availableTags;
    Observed<QHash<QString, int>> tagCounts;
    Observed<QList<qint64>> availableRatings;
    Observed<QHash<qint64, int>> ratingCounts;
    Observed<QHash<QString, int>> pitchCounts;
    std::function<void(const QString& folderURL)> onRescanFolder;
    std::function<QCoro::Task<>(QString oldURL, QString newURL)> onRenameFile;
    std::function<void(const SamplePtr& sample)> onToggleIgnore;
    // No destination: the library's root folder.
    std::function<QCoro::Task<>(QList<QString> fileURLs, std::optional<QString> destinationURL)> onImportFiles;
    std::function<QCoro::Task<>(QList<SamplePtr> samples, QString destinationURL)> onMoveFiles;
    std::function<QCoro::Task<>(QString sourceURL, QString destinationURL)> onMoveFolder;
    // No parent: the library's root folder.
    std::function<QCoro::Task<>(std::optional<QString> parentURL, QString name)> onCreateFolder;
    // The player panel over the shown sample, with its editor; none where absent (the list alone).
    MakeFloatingPlayer makePlayer;
};

// The inspector column.
struct InspectorArguments {
    Observed<InspectorSelection> selection;
    // The sample inspector's compact player.
    MakeSampleView makePlayer;
    LibraryManager* libraryManager = nullptr;
    Observed<SampleLibraryPtr> library;
    // "Jump to this sample": the related sample's path.
    std::function<void(const QString& path)> onNavigateToSample;
};

// The sheets take their inputs as they are when the sheet opens, and close by setting
// isPresented to false.
struct ExportSheetArguments {
    QList<SamplePtr> samples;
    CollectionType collectionType = BuiltInModule::generic;
    ExportManager* exportManager = nullptr;
    Binding<bool> isPresented;
};

struct NewLibrarySheetArguments {
    LibraryManager* libraryManager = nullptr;
    Binding<bool> isPresented;
};

struct CopyToLibrarySheetArguments {
    QList<SamplePtr> samples;
    LibraryManager* libraryManager = nullptr;
    Binding<bool> isPresented;
    SampleLibraryPtr preselectedLibrary;
    std::optional<QString> preselectedFolderURL;
};
