/*
 * Turns the window's requests into tasks on the shared library actions. A request first settles
 * its input on the spot, by asking the folder chooser or reading the manager's selected library,
 * and then gives startTask a closure that carries that input. Without input no task is started.
 */
#include "views/main/actions/LibraryRequests.h"

#include "library/manager/LibraryManager.h"

LibraryRequests::LibraryRequests(LibraryManager& libraryManager, std::shared_ptr<LibraryActions> actions)
    : libraryManager_(libraryManager), actions_(std::move(actions))
{
}

void LibraryRequests::startTask(std::function<QCoro::Task<>(LibraryActions&)> operation)
{
    // Queued on the manager, which outlives every window: the task may outlive this window.
    startLibraryAction(&libraryManager_, actions_, std::move(operation));
}

// --- folder choosers ---------------------------------------------------------------------------------

void LibraryRequests::showAddCollectionPanel()
{
    // Until setFolderChooser has supplied a chooser the request does nothing.
    if (!folderChooser_)
        return;
    const std::optional<QString> folder = folderChooser_(QStringLiteral("Select a folder containing audio samples"),
                                                         QStringLiteral("Add Library"));
    // The path is copied into the closure because the local optional is gone by the time the task
    // runs.
    if (folder)
        startTask([url = *folder](LibraryActions& actions) { return actions.addCollection(url); });
}

void LibraryRequests::showSampleLibraryPanel()
{
    if (!folderChooser_)
        return;
    const std::optional<QString> folder =
        folderChooser_(QStringLiteral("Select your master sample folder"), QStringLiteral("Set Sample Library"));
    if (folder)
        startTask([url = *folder](LibraryActions& actions) { return actions.addSampleLibrary(url); });
}

// --- rescans -----------------------------------------------------------------------------------------

void LibraryRequests::rescanLibrary()
{
    // The library is fixed here, so a selection that changes before the queued task runs does not
    // redirect the rescan.
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary())
        startTask([library](LibraryActions& actions) { return actions.rescanLibrary(library); });
}
