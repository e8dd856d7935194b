#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <utility>

class BrowseOptions;
class LibraryManager;
class QObject;
class SidebarExpansion;
class SidebarFolderSelection;
class WindowSelection;

// The jump to a related sample: shows the first sample of any library at a path, with its
// library, its folder in the sidebar and the inspector. Main thread only.
class RelatedSampleJump {
public:
    // What a jump changes of the window. All are the window's and outlive this; the sample is
    // selected on a later turn unless `context` has gone.
    struct Window {
        QObject* context = nullptr;
        SidebarFolderSelection* folderSelection = nullptr;
        BrowseOptions* browseOptions = nullptr;
        SidebarExpansion* expansion = nullptr;
        WindowSelection* selection = nullptr;
        std::function<void()> showInspector;
        std::function<void(const QUuid& sampleID)> scrollToSample;
    };

    RelatedSampleJump(LibraryManager& libraryManager, Window window)
        : libraryManager_(libraryManager), window_(std::move(window))
    {
    }

    // Selects the sample's library, shows its folder in the sidebar and, two turns of the event
    // loop later, selects, inspects and scrolls to it. An unknown path does nothing.
    void navigateToSample(const QString& path);
    // From the start of a jump until a turn after its sample is selected: a change of library
    // or of sidebar folder meanwhile keeps the window's selection.
    bool isNavigatingProgrammatically() const { return isNavigatingProgrammatically_; }
    // From the start of a jump until its sample is selected, a turn later: what the window
    // passes through meanwhile (the library, the folder) is replaced before it is drawn.
    bool isSampleOnItsWay() const { return samplesOnTheirWay_ > 0; }

    struct FolderPath {
        FileSystemItemPtr folder;
        QStringList ids; // every folder from the top of the list down to `folder`
    };
    // The folder directly holding the sample, found down the folders on its path (depth first
    // in list order where the paths do not nest); none for a sample outside every folder of
    // the list.
    static FolderPath findFolderPath(const SamplePtr& sample, const QList<FileSystemItemPtr>& items,
                                     const QStringList& path = {});

private:
    LibraryManager& libraryManager_;
    Window window_;
    bool isNavigatingProgrammatically_ = false;
    int samplesOnTheirWay_ = 0; // jumps whose sample is not selected yet
};
