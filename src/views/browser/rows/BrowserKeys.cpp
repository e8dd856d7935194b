/*
 * Turns key presses into changes of the browser's selection, open folders, rename field and
 * new-folder sheet. Each handler first gives way to an open rename, then reads the current state
 * afresh and passes the change on to the row list, the selection or the alerts. No position is
 * remembered between presses. The answer tells the caller whether the key was used or left alone.
 */
#include "views/browser/rows/BrowserKeys.h"

#include "views/browser/alerts/BrowserAlerts.h"
#include "views/browser/rows/BrowserRename.h"
#include "views/browser/rows/BrowserRowList.h"
#include "views/browser/rows/BrowserSelection.h"

BrowserKeys::BrowserKeys(Inputs inputs, const SampleLibraryPtr& library, BrowserRowList& rows,
                         BrowserSelection& selection, const BrowserRename& rename, BrowserAlerts& alerts,
                         std::function<QList<FileSystemItemPtr>()> rootItems)
    : inputs_(std::move(inputs)), library_(library), rows_(rows), selection_(selection), rename_(rename), alerts_(alerts),
      rootItems_(std::move(rootItems))
{
}

// A folder is looked up by its id, a sample by its URL, and a selected folder is asked for first.
// The answer is -1 without a selection and also when the selected row is not in the list.
int BrowserKeys::currentPosition()
{
    if (const FileSystemItemPtr folder = inputs_.selectedFolderItem.value())
        return rows_.rowIndex(folder->id());
    if (const SamplePtr sample = inputs_.inspectedSample.value())
        return rows_.rowIndex(sample->url());
    return -1;
}

BrowserKeys::KeyPress BrowserKeys::moveSelection(bool towardsEnd)
{
    if (rename_.editingItemID())
        return KeyPress::ignored;
    const QList<BrowserRow>& all = rows_.rows();
    if (all.isEmpty())
        return KeyPress::ignored;
    const int count = int(all.size());
    const int current = currentPosition();
    // Rows that cannot be selected (a bank's name file) are stepped over: stopping on one
    // would leave the position where it was and the key could never get past it.
    const auto selectable = [&](int row) { return all[row].isFolder() || all[row].sample(); };
    int target = -1;
    // Without a listed position, Down starts at row 0 and Up at the last row.
    if (current < 0) {
        for (int row = towardsEnd ? 0 : count - 1; row >= 0 && row < count; row += towardsEnd ? 1 : -1)
            if (selectable(row)) {
                target = row;
                break;
            }
    } else {
        // With a folder at 0, a bank's name file at 1 and a sample at 2, Down from 0 passes over 1
        // and lands on 2; Down from 2 finds nothing and falls back to 2.
        for (int row = current + (towardsEnd ? 1 : -1); row >= 0 && row < count; row += towardsEnd ? 1 : -1)
            if (selectable(row)) {
                target = row;
                break;
            }
        if (target < 0)
            target = current; // the last (or first) row stays selected: no wrap-around
    }
    // Still -1 when no row can be selected; the key counts as handled all the same.
    if (target >= 0)
        selection_.selectRow(target);
    return KeyPress::handled;
}

BrowserKeys::KeyPress BrowserKeys::setSelectedFolderExpanded(bool expand)
{
    if (rename_.editingItemID())
        return KeyPress::ignored;
    const FileSystemItemPtr folder = inputs_.selectedFolderItem.value();
    if (!folder || !folder->isFolder())
        return KeyPress::ignored;
    // A copy is changed and handed back whole; opening a folder that is already open leaves the
    // set as it was.
    QSet<QString> ids = rows_.expandedFolderIDs();
    if (expand)
        ids.insert(folder->id());
    else
        ids.remove(folder->id());
    rows_.setExpandedFolderIDs(ids);
    return KeyPress::handled;
}

BrowserKeys::KeyPress BrowserKeys::handleReturnKey()
{
    if (rename_.editingItemID())
        return KeyPress::ignored;
    QString id;
    if (const SamplePtr sample = inputs_.inspectedSample.value()) {
        // Its row is brought out of closed folders first, so that the field can open.
        rows_.revealSample(rootItems_(), sample->id());
        id = sample->url();
    } else if (const FileSystemItemPtr folder = inputs_.selectedFolderItem.value(); folder && folder->isFolder()) {
        id = folder->id();
    } else {
        return KeyPress::ignored;
    }
    // Asked only after the reveal above, which can bring the row into the list.
    if (rows_.rowIndex(id) < 0)
        return KeyPress::ignored; // filtered out: there is no row to rename in
    rows_.setEditingItemID(id);
    rows_.scrollTo(id);
    return KeyPress::handled;
}

BrowserKeys::KeyPress BrowserKeys::handleNewFolderKey()
{
    // The library pointer is held by reference, so each press sees whether there is one at that
    // moment.
    if (rename_.editingItemID() || !library_)
        return KeyPress::ignored;
    alerts_.setIsNewFolderSheetPresented(true);
    return KeyPress::handled;
}
