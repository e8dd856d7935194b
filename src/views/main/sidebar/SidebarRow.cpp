/*
 * Gives a sidebar row its identity, as text and as a direct comparison; a change to either needs
 * the same change in the other.
 */
#include "views/main/sidebar/SidebarRow.h"

QString SidebarRow::key() const
{
    switch (kind) {
    case Kind::sectionHeader: return QStringLiteral("section:") + sectionKey;
    case Kind::library: return QStringLiteral("library:") + library->id().toString(QUuid::WithoutBraces);
    case Kind::folder:
        return QStringLiteral("folder:") + library->id().toString(QUuid::WithoutBraces) + u':' + folder.folder->id();
    }
    return {};
}

bool SidebarRow::sameKey(const SidebarRow& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::sectionHeader: return sectionKey == other.sectionKey;
    case Kind::library: return library->id() == other.library->id();
    case Kind::folder:
        // The same node has the same id, which spares comparing text; after a rescan the nodes
        // differ and the ids decide.
        return library->id() == other.library->id()
               && (folder.folder == other.folder.folder || folder.folder->id() == other.folder.folder->id());
    }
    return false;
}
