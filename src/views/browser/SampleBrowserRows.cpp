// The rows' context menus.

#include "views/browser/SampleBrowserState.h"

#include "audio/player/AudioPlayer.h"
#include "views/browser/rows/RenameRules.h"
#include "views/common/FileManagerCommand.h"

#include <QPointer>

// --- context menus -----------------------------------------------------------------------------------

QList<SampleBrowserState::MenuEntry> SampleBrowserState::contextMenu(int row)
{
    // Entries are built for the row as it stands now, but their actions run later, when the user
    // picks one. An index outside the list, such as -1 or the row count, gives an empty menu.
    const QList<BrowserRow>& all = rowList_.rows();
    if (row < 0 || row >= all.size())
        return {};
    const BrowserRow& target = all[row];
    // The menu can outlive the browser, so the closures hold a QPointer and test it before they
    // touch a member.
    QPointer<SampleBrowserState> self(this);
    const MenuEntry separator;
    // These builders capture by reference because they are called only within this function. The
    // actions inside them are kept, so they take their own copies of self, the row number or the
    // location.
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
    // The reveal service may be unset, so it is tested when the entry is used, not when the menu
    // is made.
    const auto revealEntry = [&](const QString& location) {
        return MenuEntry{showInFileManagerTitle, QStringLiteral("folder"), false, [self, location] {
                             if (self && self->desktop_.reveal)
                                 self->desktop_.reveal(location);
                         }};
    };

    if (target.isFolder())
        return {renameEntry(), revealEntry(target.url()), separator, deleteEntry()};
    if (const SamplePtr sample = target.sample()) {
        // Decides only the label and symbol. The action is a toggle, so it acts on the playback
        // state at the moment of the click.
        const bool pause = selection_.isPlayingSample(*sample);
        AudioPlayer* player = arguments_.audioPlayer;
        // The Ignore entry shares ownership of the actions and holds the sample itself, so it
        // needs neither this object nor the row number when it runs.
        const std::shared_ptr<LibraryActions> actions = arguments_.libraryActions;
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
                      [actions, sample] {
                          if (actions)
                              actions->toggleIgnored(sample);
                      }},
            separator,
            deleteEntry(),
        };
    }
    // A metadata file can be revealed or opened, but gets no Rename or Delete entry.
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
