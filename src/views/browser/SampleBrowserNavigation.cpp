// The browser's keys, range selection and revealing a sample.

#include "views/browser/SampleBrowserModel.h"

#include "audio/player/AudioPlayer.h"

#include <QPointer>

namespace {

// The ids of the folders from the top of `items` down to the one holding the sample.
std::optional<QStringList> folderIDPath(const QList<FileSystemItemPtr>& items, const QStringList& prefix,
                                        const QUuid& sampleID)
{
    for (const FileSystemItemPtr& item : items) {
        if (!item)
            continue;
        if (!item->isFolder()) {
            if (item->sample() && item->sample()->id() == sampleID)
                return prefix;
            continue;
        }
        if (!item->children())
            continue;
        if (std::optional<QStringList> found = folderIDPath(*item->children(), prefix + QStringList{item->id()}, sampleID))
            return found;
    }
    return std::nullopt;
}

} // namespace

// --- keys --------------------------------------------------------------------------------------------

int SampleBrowserModel::currentPosition()
{
    if (const FileSystemItemPtr folder = arguments_.selectedFolderItem.value())
        return rowIndex(folder->id());
    if (const SamplePtr sample = arguments_.inspectedSample.value())
        return rowIndex(sample->url());
    return -1;
}

SampleBrowserModel::KeyPress SampleBrowserModel::moveSelection(bool towardsEnd)
{
    if (editingItemID())
        return KeyPress::ignored;
    const QList<BrowserRow>& all = rows();
    if (all.isEmpty())
        return KeyPress::ignored;
    const int count = int(all.size());
    const int current = currentPosition();
    // Rows that cannot be selected (a bank's name file) are stepped over: stopping on one
    // would leave the position where it was and the key could never get past it.
    const auto selectable = [&](int row) { return all[row].isFolder() || all[row].sample(); };
    int target = -1;
    if (current < 0) {
        for (int row = towardsEnd ? 0 : count - 1; row >= 0 && row < count; row += towardsEnd ? 1 : -1)
            if (selectable(row)) {
                target = row;
                break;
            }
    } else {
        for (int row = current + (towardsEnd ? 1 : -1); row >= 0 && row < count; row += towardsEnd ? 1 : -1)
            if (selectable(row)) {
                target = row;
                break;
            }
        if (target < 0)
            target = current; // the last (or first) row stays selected: no wrap-around
    }
    if (target >= 0)
        selectRow(target);
    return KeyPress::handled;
}

void SampleBrowserModel::selectRow(int row)
{
    // Held apart from the row: each change below can rebuild the rows.
    const BrowserRow& target = rows().at(row);
    const QString id = target.id();
    if (target.isFolder()) {
        const FileSystemItemPtr folder = target.item();
        arguments_.selectedFolderItem.set(folder);
        arguments_.selectedSampleIDs.set({});
        arguments_.inspectedSample.set(nullptr);
    } else if (const SamplePtr sample = target.sample()) {
        arguments_.selectedSampleIDs.set({sample->id()});
        arguments_.inspectedSample.set(sample);
        arguments_.selectedFolderItem.set(nullptr);
        if (arguments_.audioPlayer)
            arguments_.audioPlayer->showSample(sample);
    } else {
        return;
    }
    emit scrollToRowRequested(id);
}

SampleBrowserModel::KeyPress SampleBrowserModel::setSelectedFolderExpanded(bool expand)
{
    if (editingItemID())
        return KeyPress::ignored;
    const FileSystemItemPtr folder = arguments_.selectedFolderItem.value();
    if (!folder || !folder->isFolder())
        return KeyPress::ignored;
    QSet<QString> ids = expandedFolderIDs_;
    if (expand)
        ids.insert(folder->id());
    else
        ids.remove(folder->id());
    setExpandedFolderIDs(ids);
    return KeyPress::handled;
}

SampleBrowserModel::KeyPress SampleBrowserModel::handleReturnKey()
{
    if (editingItemID())
        return KeyPress::ignored;
    QString id;
    if (const SamplePtr sample = arguments_.inspectedSample.value()) {
        // Its row is brought out of closed folders first, so that the field can open.
        revealSample(sample->id());
        id = sample->url();
    } else if (const FileSystemItemPtr folder = arguments_.selectedFolderItem.value(); folder && folder->isFolder()) {
        id = folder->id();
    } else {
        return KeyPress::ignored;
    }
    if (rowIndex(id) < 0)
        return KeyPress::ignored; // filtered out: there is no row to rename in
    setEditingItemID(id);
    emit scrollToRowRequested(id);
    return KeyPress::handled;
}

SampleBrowserModel::KeyPress SampleBrowserModel::handleNewFolderKey()
{
    if (editingItemID() || !library_)
        return KeyPress::ignored;
    alerts_.setIsNewFolderSheetPresented(true);
    return KeyPress::handled;
}

// --- selection, rename request, reveal ----------------------------------------------------------------

void SampleBrowserModel::handleShiftClick(const SamplePtr& sample)
{
    if (!sample)
        return;
    const auto selectOnly = [&] {
        arguments_.selectedSampleIDs.set({sample->id()});
        setLastClickedSampleID(sample->id());
    };
    if (!lastClickedSampleID_) {
        selectOnly();
        return;
    }
    // The samples in the order the rows show them: the flat list, or the tree through its
    // open folders only.
    int anchor = -1;
    int clicked = -1;
    QList<QUuid> order;
    for (const BrowserRow& row : rows()) {
        if (!row.sample())
            continue;
        if (row.sample()->id() == *lastClickedSampleID_)
            anchor = int(order.size());
        if (row.sample()->id() == sample->id())
            clicked = int(order.size());
        order.append(row.sample()->id());
    }
    if (anchor < 0 || clicked < 0) {
        selectOnly();
        return;
    }
    QSet<QUuid> range;
    for (int i = std::min(anchor, clicked); i <= std::max(anchor, clicked); ++i)
        range.insert(order[i]);
    arguments_.selectedSampleIDs.set(range);
}

void SampleBrowserModel::revealSample(const QUuid& sampleID)
{
    const std::optional<QStringList> path = folderIDPath(currentRootItems(), {}, sampleID);
    if (!path)
        return;
    QSet<QString> ids = expandedFolderIDs_;
    for (const QString& id : *path)
        ids.insert(id);
    setExpandedFolderIDs(ids);
    for (const BrowserRow& row : rows())
        if (row.sample() && row.sample()->id() == sampleID) {
            emit scrollToRowRequested(row.id());
            break;
        }
}
