#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QList>
#include <QString>
#include <QTypeInfo>

#include <memory>
#include <vector>

// One line of the browser's list. A tree row points at its node's place in the list it is
// listed in, or in the key table's nodes for the whole tree (a folder of a filtered tree is a
// node made for it, with the library node's path); a row of the flat list at its sample's
// place in that list. Plain pointers: a shared count per
// row, in control blocks scattered over the heap, made every rebuild of a large list wait on
// memory. The lists pointed into are held by BrowserRows alongside the rows.
// Not for keeping: a row is valid while a BrowserRows holding it is; take a shared pointer
// from it before anything that can rebuild the rows.
struct BrowserRow {
    const FileSystemItemPtr* node = nullptr; // tree rows
    const SamplePtr* flatSample = nullptr;   // rows of the flat list
    int depth = 0;
    int parent = -1; // the row of the folder this row is listed in; -1 at the top

    static BrowserRow tree(const FileSystemItemPtr& item, int depth, int parent)
    {
        return BrowserRow{&item, nullptr, depth, parent};
    }
    static BrowserRow flat(const SamplePtr& sample) { return BrowserRow{nullptr, &sample, 0, -1}; }

    // The node; none for a row of the flat list.
    const FileSystemItemPtr& item() const
    {
        static const FileSystemItemPtr none;
        return node ? *node : none;
    }
    // The file's sample; none for folders and metadata files.
    const SamplePtr& sample() const
    {
        static const SamplePtr none;
        if (!node)
            return *flatSample;
        return (*node)->isFolder() ? none : (*node)->sample();
    }
    // The node's path, the sample's path for a flat row.
    const QString& id() const { return node ? (*node)->id() : (*flatSample)->url(); }
    const QString& url() const { return node ? (*node)->url() : (*flatSample)->url(); }
    bool isFolder() const { return node && (*node)->isFolder(); }
    bool isMetadataFile() const
    {
        return node && !(*node)->isFolder() && !(*node)->sample() && (*node)->metadataType();
    }
};

Q_DECLARE_TYPEINFO(BrowserRow, Q_PRIMITIVE_TYPE);

// The rows together with every list their pointers lead into. A copy shares the lists (one
// count each, not one per row), so the rows it holds stay valid however the library's folders
// or the model's filtered lists are replaced meanwhile.
struct BrowserRows {
    QList<BrowserRow> rows;
    QList<QList<FileSystemItemPtr>> lists; // the tree's levels, as they were when listed
    std::shared_ptr<const std::vector<FileSystemItemPtr>> nodes; // or the whole tree's nodes in order
    std::shared_ptr<const void> kept;      // and a narrowed tree's folders made from them
    QList<SamplePtr> samples;              // the flat list's samples
};
