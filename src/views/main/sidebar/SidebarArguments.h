#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/BrowseFilter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LibraryManager;

// What the main window hands the library sidebar when it builds it: a binding for every piece of
// window state it changes, an observed value for state it only reads, and a callback for every
// library-manager operation it asks for. The window's services are passed as pointers that are
// never null and outlive the sidebar. Locations are file-system paths.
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
