#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/StatusCounts.h"

#include <QHash>
#include <QList>

#include <optional>
#include <vector>

// A library's badge counts: over its sample list, and over each folder of its tree together
// with which of the folder's children are folders. Counted when first read and kept until
// forgotten, which the library does whenever a sample, its sample list or its tree changes:
// listing the library again or expanding a folder of a large tree counts nothing again. A folder
// met with another children list than the one counted has everything counted afresh. Main
// thread.
class FolderCounts {
public:
    struct Folder {
        StatusCounts counts; // of everything below, however deep
        bool hasSubfolders = false;
    };

    const StatusCounts& ofSamples(const QList<SamplePtr>& samples);
    // The folder is one of the tree's: its node is only remembered until the counts are forgotten.
    Folder ofFolder(const FileSystemItem& folder);
    // The places of the folder's subfolders in its children list, in order: what the sidebar
    // walks instead of every child.
    template <typename Visit>
    void forEachSubfolder(const FileSystemItem& folder, Visit&& visit)
    {
        ofFolder(folder); // counts the whole subtree: visiting a subfolder adds nothing
        const Entry& entry = folders_.find(&folder).value();
        const qsizetype first = entry.firstPlace, end = first + entry.placeCount;
        for (qsizetype i = first; i < end; ++i)
            visit((*folder.children())[places_[size_t(i)]]);
    }

    void forget();

private:
    struct Entry {
        Folder folder;
        qsizetype firstPlace = 0; // in places_
        qsizetype placeCount = 0;
        const FileSystemItemPtr* children = nullptr; // the list counted, told apart by its storage
        qsizetype childCount = -1;
    };
    static const FileSystemItemPtr* childrenOf(const FileSystemItem& folder)
    {
        return folder.children() ? folder.children()->constData() : nullptr;
    }
    static qsizetype childCountOf(const FileSystemItem& folder)
    {
        return folder.children() ? folder.children()->size() : -1;
    }

    std::optional<StatusCounts> samples_;
    QHash<const FileSystemItem*, Entry> folders_;
    std::vector<qsizetype> places_;
    std::vector<qsizetype> pending_; // the places of the folders being counted, innermost last
};
