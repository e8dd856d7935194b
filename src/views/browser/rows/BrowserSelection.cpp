/*
 * Turns clicks, button presses and key moves on rows into writes to the window's selection
 * bindings, and answers from those same bindings how a row should be drawn. A gesture arrives as a
 * row index and is resolved through the row list to a folder or sample; the handlers then work on
 * that item, since an index can go stale once the rows are rebuilt. Plain and Ctrl clicks on
 * samples set the anchor that a later Shift-click measures its range from. Opening folders is
 * passed on to the row list, playback to the player.
 */
#include "views/browser/rows/BrowserSelection.h"

#include "audio/player/AudioPlayer.h"
#include "platform/PathNames.h"
#include "views/browser/rows/BrowserRowList.h"

BrowserSelection::BrowserSelection(Inputs inputs, BrowserRowList& rows, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), rows_(rows)
{
}

void BrowserSelection::setLastClickedSampleID(const std::optional<QUuid>& id)
{
    if (lastClickedSampleID_ == id)
        return;
    lastClickedSampleID_ = id;
    emit lastClickedSampleIDChanged();
}

// --- what rows draw ----------------------------------------------------------------------------------

bool BrowserSelection::isFolderSelected(int row)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row < 0 || row >= all.size() || !all[row].isFolder())
        return false;
    // Compared by id, not by pointer: the selected item may be another object for the same folder,
    // such as the one selectContainingFolder makes.
    const FileSystemItemPtr selected = inputs_.selectedFolderItem.value();
    return selected && selected->id() == all[row].id();
}

bool BrowserSelection::isInspected(int row)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row < 0 || row >= all.size() || !all[row].sample())
        return false;
    const SamplePtr inspected = inputs_.inspectedSample.value();
    return inspected && inspected->id() == all[row].sample()->id();
}

bool BrowserSelection::isSampleSelected(int row)
{
    const QList<BrowserRow>& all = rows_.rows();
    return row >= 0 && row < all.size() && all[row].sample()
           && inputs_.selectedSampleIDs.value().contains(all[row].sample()->id());
}

bool BrowserSelection::isPlayingSample(const Sample& sample) const
{
    const AudioPlayer* player = inputs_.audioPlayer;
    // A paused player answers false even when this sample is the one loaded.
    return player && player->isPlaying() && player->currentSample() && player->currentSample()->id() == sample.id();
}

// --- gestures ----------------------------------------------------------------------------------------

void BrowserSelection::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row < 0 || row >= all.size())
        return;
    // Shared pointers, not the row: what the click does can rebuild the rows.
    const BrowserRow& target = all[row];
    const FileSystemItemPtr item = target.item();
    if (target.isFolder()) {
        // A click inside the row being renamed belongs to its text field, so it leaves the
        // selection alone.
        if (!rows_.isRenaming(row))
            handleFolderClick(item);
    } else if (const SamplePtr sample = target.sample()) {
        if (!rows_.isRenaming(row))
            handleSampleClick(sample, modifiers);
    } else if (target.isMetadataFile()) {
        selectContainingFolder(item);
    }
}

void BrowserSelection::doubleClickRow(int row)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row < 0 || row >= all.size())
        return;
    const BrowserRow& target = all[row];
    if (target.isFolder())
        rows_.toggleFolderExpansion(FileSystemItemPtr(target.item()));
    else if (const SamplePtr sample = target.sample())
        playFromStart(sample);
}

void BrowserSelection::pressSelectionCircle(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row >= 0 && row < all.size() && all[row].sample())
        toggleSampleSelection(all[row].sample(), modifiers);
}

void BrowserSelection::pressPlayButton(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row < 0 || row >= all.size() || !all[row].sample())
        return;
    // Held by value because handleSampleClick writes bindings before the player gets the sample.
    const SamplePtr sample = all[row].sample();
    handleSampleClick(sample, modifiers); // also while renaming
    if (inputs_.audioPlayer)
        inputs_.audioPlayer->togglePlayback(sample);
}

void BrowserSelection::toggleDisclosure(int row)
{
    const QList<BrowserRow>& all = rows_.rows();
    if (row >= 0 && row < all.size() && all[row].isFolder())
        rows_.toggleFolderExpansion(FileSystemItemPtr(all[row].item()));
}

// The row must exist: at() asserts on an index out of range. The Shift-click anchor is left where
// it was, and a row that is neither folder nor sample changes nothing and does not scroll.
void BrowserSelection::selectRow(int row)
{
    // Held apart from the row: each change below can rebuild the rows.
    const BrowserRow& target = rows_.rows().at(row);
    const QString id = target.id();
    if (target.isFolder()) {
        const FileSystemItemPtr folder = target.item();
        inputs_.selectedFolderItem.set(folder);
        inputs_.selectedSampleIDs.set({});
        inputs_.inspectedSample.set(nullptr);
    } else if (const SamplePtr sample = target.sample()) {
        inputs_.selectedSampleIDs.set({sample->id()});
        inputs_.inspectedSample.set(sample);
        inputs_.selectedFolderItem.set(nullptr);
        inputs_.shownSample.set(sample);
    } else {
        return;
    }
    rows_.scrollTo(id);
}

void BrowserSelection::handleSampleClick(const SamplePtr& sample, Qt::KeyboardModifiers modifiers)
{
    if (!sample)
        return;
    if (modifiers & Qt::ShiftModifier) {
        handleShiftClick(sample);
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        // Shift was ruled out above, so this goes straight to adding or removing the one sample.
        // What is inspected and shown stays as it is.
        toggleSampleSelection(sample, Qt::NoModifier);
        return;
    }
    inputs_.selectedFolderItem.set(nullptr);
    inputs_.inspectedSample.set(sample);
    // A plain click on a sample already selected keeps the others selected too, so sampleIDsToDrag
    // can still carry them all. A click on an unselected one replaces the selection.
    if (!inputs_.selectedSampleIDs.value().contains(sample->id()))
        inputs_.selectedSampleIDs.set({sample->id()});
    setLastClickedSampleID(sample->id());
    inputs_.shownSample.set(sample);
}

void BrowserSelection::toggleSampleSelection(const SamplePtr& sample, Qt::KeyboardModifiers modifiers)
{
    if (!sample)
        return;
    if (modifiers & Qt::ShiftModifier) {
        handleShiftClick(sample);
        return;
    }
    QSet<QUuid> ids = inputs_.selectedSampleIDs.value();
    // remove() reports whether the id was there, so one call both tests and deselects.
    if (!ids.remove(sample->id()))
        ids.insert(sample->id());
    inputs_.selectedSampleIDs.set(ids);
    // The toggled sample becomes the anchor even when it has just been deselected.
    setLastClickedSampleID(sample->id());
}

void BrowserSelection::handleShiftClick(const SamplePtr& sample)
{
    if (!sample)
        return;
    // The fallback when no range can be formed: the clicked sample alone is selected and becomes
    // the anchor for the next Shift-click.
    const auto selectOnly = [&] {
        inputs_.selectedSampleIDs.set({sample->id()});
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
    // Positions count samples only; folders and other rows in between take no number and never
    // enter the range.
    QList<QUuid> order;
    for (const BrowserRow& row : rows_.rows()) {
        if (!row.sample())
            continue;
        if (row.sample()->id() == *lastClickedSampleID_)
            anchor = int(order.size());
        if (row.sample()->id() == sample->id())
            clicked = int(order.size());
        order.append(row.sample()->id());
    }
    // The anchor has no row when its folder is closed or a filter hides it, so there is nothing to
    // measure from.
    if (anchor < 0 || clicked < 0) {
        selectOnly();
        return;
    }
    // The range runs either way and includes both ends. With samples A to E shown and the anchor
    // on B, a Shift-click on D gives positions 1 to 3, so B, C and D. The anchor stays on B, so a
    // following Shift-click on A selects A and B, dropping C and D.
    QSet<QUuid> range;
    for (int i = std::min(anchor, clicked); i <= std::max(anchor, clicked); ++i)
        range.insert(order[i]);
    inputs_.selectedSampleIDs.set(range);
}

void BrowserSelection::playFromStart(const SamplePtr& sample)
{
    if (sample && inputs_.audioPlayer)
        inputs_.audioPlayer->play(sample, 0);
}

void BrowserSelection::handleFolderClick(const FileSystemItemPtr& folder)
{
    // Clicking the selected folder again deselects it. Selected samples are kept here, whereas
    // selectRow clears them.
    inputs_.inspectedSample.set(nullptr);
    const FileSystemItemPtr selected = inputs_.selectedFolderItem.value();
    inputs_.selectedFolderItem.set(selected && selected->id() == folder->id() ? nullptr : folder);
}

void BrowserSelection::selectContainingFolder(const FileSystemItemPtr& item)
{
    // A fresh folder item is made from the parent path, so this works without finding the folder's
    // node in the tree.
    inputs_.selectedFolderItem.set(FileSystemItem::create(PathNames::parent(item->url()), true));
}

// --- drags ---------------------------------------------------------------------------------------------

QList<QUuid> BrowserSelection::sampleIDsToDrag(int row)
{
    const QList<BrowserRow>& list = rows_.rows();
    if (row < 0 || row >= list.size() || !list[row].sample())
        return {};
    const QUuid id = list[row].sample()->id();
    const QSet<QUuid> selected = inputs_.selectedSampleIDs.value();
    if (!selected.contains(id))
        return {id};
    // Includes selected samples that no row shows at the moment, such as those in closed folders.
    // The order is the set's own, not that of the rows.
    return QList<QUuid>(selected.cbegin(), selected.cend());
}
