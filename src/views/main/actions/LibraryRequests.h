#pragma once

#include "model/library/SampleLibrary.h"
#include "views/common/FolderChooser.h"
#include "views/common/LibraryActions.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

// What the window asks of the library beside its screens, handed on to its library actions,
// which the screens are given too: the folder choosers, and the toolbar's and the player's
// rescans of the selected library at the moment of the call (none: nothing). Main thread only.
class LibraryRequests {
public:
    LibraryRequests(LibraryManager& libraryManager, std::shared_ptr<LibraryActions> actions);

    const std::shared_ptr<LibraryActions>& actions() const { return actions_; }
    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }

    // Choose a folder, then add it as a collection / as the sample library. A cancel changes
    // nothing.
    void showAddCollectionPanel();
    void showSampleLibraryPanel();

    // On the selected library; each starts a task and returns.
    void rescanLibrary();

private:
    // Runs `operation` as a task of its own on the main thread after the caller has returned;
    // nobody waits for it.
    void startTask(std::function<QCoro::Task<>(LibraryActions&)> operation);

    LibraryManager& libraryManager_;
    std::shared_ptr<LibraryActions> actions_;
    FolderChooser folderChooser_;
};
