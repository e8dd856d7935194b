/*
 * Counts by recursion over the tree, asking each sample directly instead of using any stored
 * total, with one template for both kinds of counts. GoogleTest calls the PrintTo overloads to
 * show the values when a comparison fails.
 */
#include "support/WalkedCounts.h"

namespace {

// Counts must start out empty when default-constructed and offer add() for a sample and += for a
// subtotal.
template <typename Counts>
Counts walked(const QList<FileSystemItemPtr>& items)
{
    Counts counts;
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        // An item with a sample counts as that sample and is not searched further; a folder
        // without a child list adds nothing.
        if (const SamplePtr& sample = item->sample())
            counts.add(*sample);
        else if (item->isFolder() && item->children())
            counts += walked<Counts>(*item->children());
    }
    return counts;
}

} // namespace

StatusCounts walkedCounts(const QList<FileSystemItemPtr>& items)
{
    return walked<StatusCounts>(items);
}

FolderContents walkedContents(const QList<FileSystemItemPtr>& items)
{
    return walked<FolderContents>(items);
}

StatusCounts walkedCounts(const FileSystemItemPtr& folder)
{
    // A missing child list is treated as an empty one.
    return walkedCounts(folder->children().value_or(QList<FileSystemItemPtr>()));
}

StatusCounts walkedCounts(const QList<SamplePtr>& samples)
{
    StatusCounts counts;
    // A sample listed twice counts twice. Null entries are not skipped here, unlike in the tree
    // walk, so the list must hold none.
    for (const SamplePtr& sample : samples)
        counts.add(*sample);
    return counts;
}

void PrintTo(const StatusCounts& counts, std::ostream* out)
{
    *out << "valid " << counts.valid << ", needs conversion " << counts.needsConversion << ", invalid "
         << counts.invalid << ", pending " << counts.pending;
}

void PrintTo(const FolderContents& contents, std::ostream* out)
{
    *out << "samples " << contents.samples << ", valid " << contents.valid << ", needs conversion "
         << contents.needsConversion;
}
