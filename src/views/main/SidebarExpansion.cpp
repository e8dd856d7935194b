/*
 * Keeps the sidebar's open libraries and folders in two sets and writes each to its own
 * preference. Storing hangs on the change signals connected in the constructor, not on the
 * setters' callers, so whatever announces a change also saves it.
 */
#include "views/main/SidebarExpansion.h"

#include "platform/Observable.h"
#include "platform/Preferences.h"
#include "platform/StoredJson.h"

SidebarExpansion::SidebarExpansion(QObject* parent) : QObject(parent)
{
    connect(this, &SidebarExpansion::expandedLibraryPathsChanged, this, [this] {
        StoredJson::storeStringSetDeferred(Preferences::sidebarExpandedLibraryPaths, expandedLibraryPaths_);
    });
    connect(this, &SidebarExpansion::expandedFoldersChanged, this,
            [this] { StoredJson::storeStringSetDeferred(Preferences::sidebarExpandedFolders, expandedFolders_); });
}

void SidebarExpansion::setExpandedLibraryPaths(const QSet<QString>& paths)
{
    setObservable(this, expandedLibraryPaths_, paths, &SidebarExpansion::expandedLibraryPathsChanged);
}

void SidebarExpansion::setExpandedFolders(const QSet<QString>& paths)
{
    setObservable(this, expandedFolders_, paths, &SidebarExpansion::expandedFoldersChanged);
}

// No store is connected to this signal, so the scroll target lasts only for the run.
void SidebarExpansion::setScrollToFolderID(const std::optional<QString>& id)
{
    setObservable(this, scrollToFolderID_, id, &SidebarExpansion::scrollToFolderIDChanged);
}

void SidebarExpansion::loadExpandedState()
{
    // The two values are read apart, so one can be restored while the other is missing. A stored
    // empty set is still a value and closes everything; going through the setters tells the
    // listeners.
    if (std::optional<QSet<QString>> paths = StoredJson::stringSet(Preferences::sidebarExpandedLibraryPaths))
        setExpandedLibraryPaths(*paths);
    if (std::optional<QSet<QString>> folders = StoredJson::stringSet(Preferences::sidebarExpandedFolders))
        setExpandedFolders(*folders);
}
