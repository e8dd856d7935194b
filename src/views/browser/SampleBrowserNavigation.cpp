// The browser's keys and range selection.

#include "views/browser/SampleBrowserState.h"

#include "audio/player/AudioPlayer.h"

#include <QPointer>

// --- keys --------------------------------------------------------------------------------------------

int SampleBrowserState::currentPosition()
{
    if (const FileSystemItemPtr folder = arguments_.selectedFolderItem.value())
        return rowList_.rowIndex(folder->id());
    if (const SamplePtr sample = arguments_.inspectedSample.value())
        return rowList_.rowIndex(sample->url());
    return -1;
}

SampleBrowserState::KeyPress SampleBrowserState::moveSelection(bool towardsEnd)
{
    if (rename_.editingItemID())
        return KeyPress::ignored;
    const QList<BrowserRow>& all = rowList_.rows();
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

void SampleBrowserState::selectRow(int row)
{
    // Held apart from the row: each change below can rebuild the rows.
    const BrowserRow& target = rowList_.rows().at(row);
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
        arguments_.shownSample.set(sample);
    } else {
        return;
    }
    rowList_.scrollTo(id);
}

SampleBrowserState::KeyPress SampleBrowserState::setSelectedFolderExpanded(bool expand)
{
    if (rename_.editingItemID())
        return KeyPress::ignored;
    const FileSystemItemPtr folder = arguments_.selectedFolderItem.value();
    if (!folder || !folder->isFolder())
        return KeyPress::ignored;
    QSet<QString> ids = rowList_.expandedFolderIDs();
    if (expand)
        ids.insert(folder->id());
    else
        ids.remove(folder->id());
    rowList_.setExpandedFolderIDs(ids);
    return KeyPress::handled;
}

SampleBrowserState::KeyPress SampleBrowserState::handleReturnKey()
{
    if (rename_.editingItemID())
        return KeyPress::ignored;
    QString id;
    if (const SamplePtr sample = arguments_.inspectedSample.value()) {
        // Its row is brought out of closed folders first, so that the field can open.
        rowList_.revealSample(currentRootItems(), sample->id());
        id = sample->url();
    } else if (const FileSystemItemPtr folder = arguments_.selectedFolderItem.value(); folder && folder->isFolder()) {
        id = folder->id();
    } else {
        return KeyPress::ignored;
    }
    if (rowList_.rowIndex(id) < 0)
        return KeyPress::ignored; // filtered out: there is no row to rename in
    rowList_.setEditingItemID(id);
    rowList_.scrollTo(id);
    return KeyPress::handled;
}

SampleBrowserState::KeyPress SampleBrowserState::handleNewFolderKey()
{
    if (rename_.editingItemID() || !library_)
        return KeyPress::ignored;
    alerts_.setIsNewFolderSheetPresented(true);
    return KeyPress::handled;
}

// --- selection, rename request, reveal ----------------------------------------------------------------

void SampleBrowserState::handleShiftClick(const SamplePtr& sample)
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
    for (const BrowserRow& row : rowList_.rows()) {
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
