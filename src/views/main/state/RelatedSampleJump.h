#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QList>
#include <QString>
#include <QStringList>

class ContentViewState;
class LibraryManager;

// The jump to a related sample: shows the first sample of any library at a path, with its
// library, its folder in the sidebar and the inspector. Main thread only.
class RelatedSampleJump {
public:
    RelatedSampleJump(LibraryManager& libraryManager, ContentViewState& window)
        : libraryManager_(libraryManager), window_(window)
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
    ContentViewState& window_;
    bool isNavigatingProgrammatically_ = false;
    int samplesOnTheirWay_ = 0; // jumps whose sample is not selected yet
};
