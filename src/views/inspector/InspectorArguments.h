#pragma once

#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/InspectorSelection.h"
#include "views/common/LibraryActions.h"
#include "views/common/SampleView.h"

#include <QString>

#include <functional>
#include <memory>

class LibraryManager;

// What the main window hands the inspector column when it builds it: a binding for every piece of
// window state it changes, an observed value for state it only reads, the library actions it
// asks, and a callback for the window's jump. The window's services are passed as pointers that
// are never null and outlive the inspector. Locations are file-system paths.
struct InspectorArguments {
    Observed<InspectorSelection> selection;
    // The sample inspector's compact player.
    MakeSampleView makePlayer;
    // Where a sample's uses are looked for.
    LibraryManager* libraryManager = nullptr;
    // The measurement of a sample shown unanalysed.
    std::shared_ptr<LibraryActions> libraryActions;
    Observed<SampleLibraryPtr> library;
    // True while the selection only passes on the way to a sample the window selects a turn
    // later (a jump's library and folder): what it passes is replaced before it is drawn.
    Observed<bool> passing;
    // "Jump to this sample": the related sample's path.
    std::function<void(const QString& path)> onNavigateToSample;
};
