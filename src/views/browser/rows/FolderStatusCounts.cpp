/*
 * Tallies the analysis results of the samples in a folder tree by recursing into subfolders and
 * adding up their counts.
 */
#include "views/browser/rows/FolderStatusCounts.h"

FolderStatusCounts& FolderStatusCounts::operator+=(const FolderStatusCounts& other)
{
    valid += other.valid;
    needsConversion += other.needsConversion;
    invalid += other.invalid;
    pending += other.pending;
    return *this;
}

FolderStatusCounts folderStatusCounts(const QList<FileSystemItemPtr>& children)
{
    FolderStatusCounts counts;
    for (const FileSystemItemPtr& child : children) {
        if (!child)
            continue;
        // A folder without a list of children falls through and is treated by its sample, if it
        // has one.
        if (child->isFolder() && child->children()) {
            counts += folderStatusCounts(*child->children());
            continue;
        }
        const SamplePtr& sample = child->sample();
        if (!sample || sample->isIgnored())
            continue;
        // Tested before the status, so the switch below sees analysed samples only.
        if (!sample->isAnalyzed()) {
            ++counts.pending;
            continue;
        }
        // There is no default case, so compilers can warn when a new status is added but not
        // counted here.
        switch (sample->status()) {
        case SampleStatus::valid:
        case SampleStatus::validWithWarnings:
            ++counts.valid;
            break;
        case SampleStatus::needsConversion:
            ++counts.needsConversion;
            break;
        case SampleStatus::notAnalyzed: // analysed, yet no verdict
        case SampleStatus::invalid:
            ++counts.invalid;
            break;
        }
    }
    return counts;
}
