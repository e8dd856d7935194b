#include "views/main/sidebar/LibraryRowCommands.h"

#include "library/manager/LibraryManager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

namespace {

QCoro::Task<> applyCollectionType(LibraryManager* manager, SampleLibraryPtr library, CollectionType type)
{
    library->setCollectionType(type);
    manager->saveModuleType(library->url(), type);
    QCoro::Task<> scan = manager->scanLibrary(library, false);
    co_await std::move(scan);
}

} // namespace

LibraryRowCommands::LibraryRowCommands(LibraryManager& libraryManager, std::function<void()> settleRows,
                                       QObject* parent)
    : QObject(parent), libraryManager_(libraryManager), settleRows_(std::move(settleRows)),
      revealFolder_([](const QString& folder) {
          // A folder that is gone opens nothing, not the file browser's error.
          if (QFileInfo(folder).isDir())
              QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      })
{
}

void LibraryRowCommands::setAsSampleLibrary(const SampleLibraryPtr& library)
{
    libraryManager_.setAsSampleLibrary(library);
    settleRows_();
}

void LibraryRowCommands::unsetAsSampleLibrary(const SampleLibraryPtr& library)
{
    libraryManager_.unsetAsSampleLibrary(library);
    settleRows_();
}

void LibraryRowCommands::chooseCollectionType(const SampleLibraryPtr& library, const CollectionType& type)
{
    LibraryManager* manager = &libraryManager_;
    // Queued on the manager, which outlives the sidebar: the rescan may outlive it too.
    QMetaObject::invokeMethod(
        manager,
        [manager, library, type] {
            QCoro::Task<> task = applyCollectionType(manager, library, type);
            Q_UNUSED(task); // a dropped task runs on to its end
        },
        Qt::QueuedConnection);
}

void LibraryRowCommands::chooseColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName)
{
    library->setCustomColorOverride(colorName);
    libraryManager_.saveCustomColor(colorName, library);
}

void LibraryRowCommands::removeLibrary(const SampleLibraryPtr& library)
{
    libraryManager_.removeLibrary(library);
    settleRows_();
}

void LibraryRowCommands::revealInFileBrowser(const SampleLibrary& library) const
{
    if (revealFolder_)
        revealFolder_(library.url());
}
