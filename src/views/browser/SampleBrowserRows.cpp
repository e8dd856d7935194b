// The rows' clicks, context menus, drags and what they draw from the browser's state.

#include "views/browser/SampleBrowserState.h"

#include "audio/player/AudioPlayer.h"
#include "platform/PathNames.h"
#include "views/browser/rows/RenameRules.h"

#include <QPointer>

// --- what rows draw ----------------------------------------------------------------------------------

bool SampleBrowserState::isFolderSelected(int row)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size() || !all[row].isFolder())
        return false;
    const FileSystemItemPtr selected = arguments_.selectedFolderItem.value();
    return selected && selected->id() == all[row].id();
}

bool SampleBrowserState::isInspected(int row)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size() || !all[row].sample())
        return false;
    const SamplePtr inspected = arguments_.inspectedSample.value();
    return inspected && inspected->id() == all[row].sample()->id();
}

bool SampleBrowserState::isSampleSelected(int row)
{
    const QList<BrowserRow>& all = rowList_.rows();
    return row >= 0 && row < all.size() && all[row].sample()
           && arguments_.selectedSampleIDs.value().contains(all[row].sample()->id());
}

bool SampleBrowserState::isPlayingSample(const Sample& sample) const
{
    const AudioPlayer* player = arguments_.audioPlayer;
    return player && player->isPlaying() && player->currentSample() && player->currentSample()->id() == sample.id();
}

StatusCounts SampleBrowserState::statusCounts(const FileSystemItem& folder)
{
    const auto found = countsMemo_.constFind(&folder);
    if (found != countsMemo_.cend())
        return *found;
    // Forgotten whenever a sample below may have changed, so the walk follows every change.
    const StatusCounts counts = ::statusCounts(folder.children().value_or(QList<FileSystemItemPtr>()));
    countsMemo_.insert(&folder, counts);
    return counts;
}

// --- gestures ----------------------------------------------------------------------------------------

void SampleBrowserState::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size())
        return;
    // Shared pointers, not the row: what the click does can rebuild the rows.
    const BrowserRow& target = all[row];
    const FileSystemItemPtr item = target.item();
    if (target.isFolder()) {
        if (!rowList_.isRenaming(row))
            handleFolderClick(item);
    } else if (const SamplePtr sample = target.sample()) {
        if (!rowList_.isRenaming(row))
            handleSampleClick(sample, modifiers);
    } else if (target.isMetadataFile()) {
        selectContainingFolder(item);
    }
}

void SampleBrowserState::doubleClickRow(int row)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size())
        return;
    const BrowserRow& target = all[row];
    if (target.isFolder())
        rowList_.toggleFolderExpansion(FileSystemItemPtr(target.item()));
    else if (const SamplePtr sample = target.sample())
        playFromStart(sample);
}

void SampleBrowserState::pressSelectionCircle(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row >= 0 && row < all.size() && all[row].sample())
        toggleSampleSelection(all[row].sample(), modifiers);
}

void SampleBrowserState::pressPlayButton(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size() || !all[row].sample())
        return;
    const SamplePtr sample = all[row].sample();
    handleSampleClick(sample, modifiers); // also while renaming
    if (arguments_.audioPlayer)
        arguments_.audioPlayer->togglePlayback(sample);
}

void SampleBrowserState::toggleDisclosure(int row)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row >= 0 && row < all.size() && all[row].isFolder())
        rowList_.toggleFolderExpansion(FileSystemItemPtr(all[row].item()));
}

void SampleBrowserState::handleSampleClick(const SamplePtr& sample, Qt::KeyboardModifiers modifiers)
{
    if (!sample)
        return;
    if (modifiers & Qt::ShiftModifier) {
        handleShiftClick(sample);
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        toggleSampleSelection(sample, Qt::NoModifier);
        return;
    }
    arguments_.selectedFolderItem.set(nullptr);
    arguments_.inspectedSample.set(sample);
    if (!arguments_.selectedSampleIDs.value().contains(sample->id()))
        arguments_.selectedSampleIDs.set({sample->id()});
    setLastClickedSampleID(sample->id());
    arguments_.shownSample.set(sample);
}

void SampleBrowserState::toggleSampleSelection(const SamplePtr& sample, Qt::KeyboardModifiers modifiers)
{
    if (!sample)
        return;
    if (modifiers & Qt::ShiftModifier) {
        handleShiftClick(sample);
        return;
    }
    QSet<QUuid> ids = arguments_.selectedSampleIDs.value();
    if (!ids.remove(sample->id()))
        ids.insert(sample->id());
    arguments_.selectedSampleIDs.set(ids);
    setLastClickedSampleID(sample->id());
}

void SampleBrowserState::playFromStart(const SamplePtr& sample)
{
    if (sample && arguments_.audioPlayer)
        arguments_.audioPlayer->play(sample, 0);
}

void SampleBrowserState::handleFolderClick(const FileSystemItemPtr& folder)
{
    arguments_.inspectedSample.set(nullptr);
    const FileSystemItemPtr selected = arguments_.selectedFolderItem.value();
    arguments_.selectedFolderItem.set(selected && selected->id() == folder->id() ? nullptr : folder);
}

void SampleBrowserState::selectContainingFolder(const FileSystemItemPtr& item)
{
    arguments_.selectedFolderItem.set(FileSystemItem::create(PathNames::parent(item->url()), true));
}

// --- context menus -----------------------------------------------------------------------------------

QList<SampleBrowserState::MenuEntry> SampleBrowserState::contextMenu(int row)
{
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size())
        return {};
    const BrowserRow& target = all[row];
    QPointer<SampleBrowserState> self(this);
    const MenuEntry separator;
    const auto deleteEntry = [&] {
        return MenuEntry{QStringLiteral("Delete"), QStringLiteral("trash"), true, [self, row] {
                             if (self)
                                 self->alerts_.requestDelete(self->rowList_.rowItem(row));
                         }};
    };
    const auto renameEntry = [&] {
        return MenuEntry{QStringLiteral("Rename"), QStringLiteral("pencil"), false, [self, row] {
                             if (self)
                                 self->rowList_.beginRename(row);
                         }};
    };
    const auto revealEntry = [&](const QString& location) {
        return MenuEntry{QStringLiteral("Reveal in Finder"), QStringLiteral("folder"), false, [self, location] {
                             if (self && self->desktop_.reveal)
                                 self->desktop_.reveal(location);
                         }};
    };

    if (target.isFolder())
        return {renameEntry(), revealEntry(target.url()), separator, deleteEntry()};
    if (const SamplePtr sample = target.sample()) {
        const bool pause = isPlayingSample(*sample);
        AudioPlayer* player = arguments_.audioPlayer;
        const auto toggleIgnore = arguments_.onToggleIgnore;
        return {
            MenuEntry{pause ? QStringLiteral("Pause") : QStringLiteral("Play"),
                      pause ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), false,
                      [player, sample] {
                          if (player)
                              player->togglePlayback(sample);
                      }},
            separator,
            renameEntry(),
            revealEntry(sample->url()),
            separator,
            MenuEntry{sample->isIgnored() ? QStringLiteral("Unignore") : QStringLiteral("Ignore"),
                      sample->isIgnored() ? QStringLiteral("eye") : QStringLiteral("eye.slash"), false,
                      [toggleIgnore, sample] {
                          if (toggleIgnore)
                              toggleIgnore(sample);
                      }},
            separator,
            deleteEntry(),
        };
    }
    if (target.isMetadataFile()) {
        const QString location = target.url();
        return {revealEntry(location), MenuEntry{QStringLiteral("Open in Editor"), QStringLiteral("doc.text"), false,
                                                 [self, location] {
                                                     if (self && self->desktop_.open)
                                                         self->desktop_.open(location);
                                                 }}};
    }
    return {};
}

// --- drags ---------------------------------------------------------------------------------------------

QList<QUuid> SampleBrowserState::sampleIDsToDrag(int row)
{
    const QList<BrowserRow>& list = rowList_.rows();
    if (row < 0 || row >= list.size() || !list[row].sample())
        return {};
    const QUuid id = list[row].sample()->id();
    const QSet<QUuid> selected = arguments_.selectedSampleIDs.value();
    if (!selected.contains(id))
        return {id};
    return QList<QUuid>(selected.cbegin(), selected.cend());
}
