#pragma once

#include "model/library/SampleLibrary.h"
#include "views/main/sidebar/FlattenedFolder.h"

#include <QString>

// One row of a sidebar list: a section's header, a library, or a visible folder of an expanded
// library. Rows are identified by `key`, never by the node they point at: a rescan rebuilds
// nodes and the rows with them.
struct SidebarRow {
    enum class Kind { sectionHeader, library, folder };

    Kind kind = Kind::library;
    // The row's identity as text: "section:" and the section's key, "library:" and the
    // library's id, or "folder:", the library's id, ":" and the folder's id. Made when asked
    // for: a large tree's rows are rebuilt far more often than their keys are read.
    QString key() const;
    // The same key, told without making either.
    bool sameKey(const SidebarRow& other) const;

    // sectionHeader: the section's key ("samples" or a collection type's identifier), its
    // title and whether it is collapsed.
    QString sectionKey;
    QString title;
    bool isCollapsed = false;

    // library and folder rows: the library; folder rows also the flattened folder.
    SampleLibraryPtr library;
    FlattenedFolder folder;
    // library rows: the four counts of the library's samples, as last read, and the revision of
    // the library's tree the rows were built from.
    StatusCounts counts;
    quint64 treeRevision = 0;

    // The id (path) a scroll request names; empty for other rows.
    QString folderID() const { return kind == Kind::folder ? folder.folder->id() : QString(); }
};
