/*
 * Carries out the commands of a library's row through the shared actions. Changes that are
 * complete when the action returns and can alter the set or role of libraries are followed by
 * settleRows_, which must therefore be a callable function. A new collection type runs as a task
 * instead, and a colour is passed on without settling the rows.
 */
#include "views/main/sidebar/LibraryRowCommands.h"

#include "library/manager/LibraryManager.h"
#include "views/common/FileManager.h"

#include <QFileInfo>

LibraryRowCommands::LibraryRowCommands(LibraryManager& libraryManager, std::shared_ptr<LibraryActions> actions,
                                       std::function<void()> settleRows, QObject* parent)
    : QObject(parent), libraryManager_(libraryManager), actions_(std::move(actions)),
      settleRows_(std::move(settleRows)), revealFolder_([](const QString& folder) {
          // A folder that is gone opens nothing, not the file browser's error.
          if (QFileInfo(folder).isDir())
              FileManager().showFolder(folder);
      })
{
}

void LibraryRowCommands::setAsSampleLibrary(const SampleLibraryPtr& library)
{
    actions_->setAsSampleLibrary(library);
    // Comes after the action, so the rows are settled against the changed state.
    settleRows_();
}

void LibraryRowCommands::unsetAsSampleLibrary(const SampleLibraryPtr& library)
{
    actions_->unsetAsSampleLibrary(library);
    settleRows_();
}

void LibraryRowCommands::chooseCollectionType(const SampleLibraryPtr& library, const CollectionType& type)
{
    // Queued on the manager, which outlives the sidebar: the rescan may outlive it too.
    startLibraryAction(&libraryManager_, actions_,
                       [library, type](LibraryActions& actions) { return actions.setCollectionType(library, type); });
}

void LibraryRowCommands::chooseColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName)
{
    actions_->setCustomColor(library, colorName);
}

void LibraryRowCommands::removeLibrary(const SampleLibraryPtr& library)
{
    // The library leaves the manager first; settling earlier would still find it there.
    actions_->removeLibrary(library);
    settleRows_();
}

void LibraryRowCommands::revealInFileBrowser(const SampleLibrary& library) const
{
    // The url is handed over as a folder path, which the default function checks before it opens
    // anything.
    if (revealFolder_)
        revealFolder_(library.url());
}
