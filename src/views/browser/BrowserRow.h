#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QString>
#include <QTypeInfo>

// One line of the browser's list. Tree rows hold their node (a folder of a filtered tree is a
// node made for it, with the library node's path); rows of the flat list hold only a sample.
// A tree row reads its sample through its node: a second shared pointer per row would be one
// more count to touch for every row of every rebuild.
struct BrowserRow {
    FileSystemItemPtr item;
    SamplePtr flatSample; // set on rows of the flat list only
    int depth = 0;
    int parent = -1; // the row of the folder this row is listed in; -1 at the top

    static BrowserRow tree(FileSystemItemPtr item, int depth, int parent)
    {
        return BrowserRow{std::move(item), nullptr, depth, parent};
    }
    static BrowserRow flat(SamplePtr sample) { return BrowserRow{nullptr, std::move(sample), 0, -1}; }

    // The file's sample; none for folders and metadata files.
    const SamplePtr& sample() const
    {
        static const SamplePtr none;
        if (!item)
            return flatSample;
        return item->isFolder() ? none : item->sample();
    }
    // The node's path, the sample's path for a flat row.
    const QString& id() const { return item ? item->id() : flatSample->url(); }
    const QString& url() const { return item ? item->url() : flatSample->url(); }
    bool isFolder() const { return item && item->isFolder(); }
    bool isMetadataFile() const { return item && !item->isFolder() && !item->sample() && item->metadataType(); }
};

// Shared pointers move as bytes: a growing list of rows is reallocated, not moved row by row.
Q_DECLARE_TYPEINFO(BrowserRow, Q_RELOCATABLE_TYPE);
