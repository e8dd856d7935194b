#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/SampleLibrary.h"
#include "model/library/Sample.h"
#include "views/common/Binding.h"

#include <QList>

#include <functional>

class BrowserAlerts;
class BrowserRename;
class BrowserRowList;
class BrowserSelection;

// The browser's keys: Up and Down through the rows, Right and Left on the selected folder,
// Return to rename, Ctrl+Shift+N for a new folder. While a name is edited they all go to its
// field. Main thread only.
class BrowserKeys {
public:
    enum class KeyPress { handled, ignored };

    // Where the window's selection stands.
    struct Inputs {
        Observed<FileSystemItemPtr> selectedFolderItem;
        Observed<SamplePtr> inspectedSample;
    };

    // The rest are the browser's own and outlive the keys; `rootItems` is what the tree lists
    // from.

    BrowserKeys(Inputs inputs, const SampleLibraryPtr& library, BrowserRowList& rows,
                BrowserSelection& selection, const BrowserRename& rename, BrowserAlerts& alerts,
                std::function<QList<FileSystemItemPtr>()> rootItems);

    KeyPress handleReturnKey();
    // Down towards the end, Up towards the start; no wrap-around.
    KeyPress moveSelection(bool towardsEnd);
    // Right opens, Left closes the selected folder.
    KeyPress setSelectedFolderExpanded(bool expand);
    // Ctrl+Shift+N: the new-folder alert.
    KeyPress handleNewFolderKey();

private:
    int currentPosition();

    Inputs inputs_;
    const SampleLibraryPtr& library_;
    BrowserRowList& rows_;
    BrowserSelection& selection_;
    const BrowserRename& rename_;
    BrowserAlerts& alerts_;
    std::function<QList<FileSystemItemPtr>()> rootItems_;
};
