#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/BrowseFilter.h"
#include "views/common/LibraryActions.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

// What the main window hands the library sidebar when it builds it: a binding for every piece of
// window state it changes, an observed value for state it only reads, the library actions its
// drops ask, and a callback for each window command it starts (a chooser, a sheet, a folder
// choice). The window's services are passed as pointers that are never null and outlive the
// sidebar. Locations are file-system paths.
struct SidebarArguments {
    LibraryManager* libraryManager = nullptr;
    // The drops' moves and imports, for the library of the row dropped on, and the library
    // rows' menu commands.
    std::shared_ptr<LibraryActions> libraryActions;
    std::function<void()> onAddLibrary;       // "Add Collection..."
    std::function<void()> onAddMasterLibrary; // "Add Sample Library..."
    std::function<void()> onNewLibrary;       // "New Collection..."
    // In-application samples dropped on a collection's row (its root or one of its folders).
    std::function<void(const SampleLibraryPtr& library, const QString& destinationURL, const QList<QUuid>& sampleIDs)>
        onSamplesDrop;
    // A library (folder none) or one of its folders was chosen.
    std::function<void(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)> onFolderSelect;
    Observed<FileSystemItemPtr> selectedSidebarFolder;
    Binding<BrowseFilter> browseFilter;
    Binding<QSet<QString>> expandedLibraryPaths;
    Binding<QSet<QString>> expandedFolders;
    Binding<std::optional<QString>> scrollToFolderID;
};
