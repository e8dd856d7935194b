#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QString>

// One line of the browser's list. Tree rows hold their node (a folder of a filtered tree is a
// node made for it, with the library node's path); rows of the flat list hold only a sample.
struct BrowserRow {
    FileSystemItemPtr item;
    SamplePtr sample;
    int depth = 0;
    int parent = -1; // the row of the folder this row is listed in; -1 at the top

    // The node's path, the sample's path for a flat row.
    const QString& id() const { return item ? item->id() : sample->url(); }
    const QString& url() const { return item ? item->url() : sample->url(); }
    bool isFolder() const { return item && item->isFolder(); }
    bool isMetadataFile() const { return item && !item->isFolder() && !sample && item->metadataType(); }
};
