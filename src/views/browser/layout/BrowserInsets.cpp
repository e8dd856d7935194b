/*
 * Works out how much room the browser's content leaves for the header and the player, and emits
 * changed() when an input moves. During a resize the player's height is frozen, so the inset holds
 * still until the stored height is read again at the end.
 */
#include "views/browser/layout/BrowserInsets.h"

#include "audio/player/AudioPlayer.h"
#include "platform/Preferences.h"

#include <cmath>

BrowserInsets::BrowserInsets(AudioPlayer* player, QObject* parent) : QObject(parent), player_(player)
{
    reloadStoredPlayerHeight();
    frozenPlayerHeight_ = storedPlayerHeight_;
    if (player_) {
        // A sample already on display is only noted, so its cue points don't open the editor.
        if (const SamplePtr shown = player_->displayedSample())
            displayedSampleID_ = shown->id();
        connect(player_, &AudioPlayer::displayedSampleChanged, this, &BrowserInsets::displayedSampleDidChange);
    }
    // The notifiers are kept as members because destroying one ends its subscription.
    playerExpandedNotifier_ = isPlayerExpanded_.addNotifier([this] { emit changed(); });
    resizingNotifier_ = isResizingPlayer_.addNotifier([this] {
        if (!isResizingPlayer_.value())
            reloadStoredPlayerHeight();
        emit changed();
    });
}

void BrowserInsets::displayedSampleDidChange()
{
    const SamplePtr shown = player_->displayedSample();
    const std::optional<QUuid> id = shown ? std::optional<QUuid>(shown->id()) : std::nullopt;
    // A repeated signal for the same sample must not reopen an editor the user has closed.
    if (id != displayedSampleID_) {
        displayedSampleID_ = id;
        // A sample with cue points is shown with its slices: the editor opens for it.
        if (shown && !shown->cuePoints().isEmpty())
            isPlayerExpanded_ = true;
    }
    emit changed();
}

void BrowserInsets::reloadStoredPlayerHeight()
{
    const double stored = Preferences::value(Preferences::expandedPlayerHeight);
    if (stored == storedPlayerHeight_)
        return;
    storedPlayerHeight_ = stored;
    emit changed();
}

void BrowserInsets::playerResizeStarted()
{
    // Has to run before isResizingPlayer_ turns true, or the inset would jump to an older height.
    frozenPlayerHeight_ = storedPlayerHeight_;
}

void BrowserInsets::setHeaderHeight(double height)
{
    if (headerHeight_ == height)
        return;
    headerHeight_ = height;
    emit changed();
}

int BrowserInsets::playerInsetHeight() const
{
    if (!player_ || !player_->displayedSample())
        return 0;
    const double height = isResizingPlayer_.value() ? frozenPlayerHeight_ : storedPlayerHeight_;
    if (isPlayerExpanded_.value())
        return int(std::lround(height + resizeHandleHeight + compactPlayerHeight + playerMargin));
    return compactPlayerHeight + playerMargin;
}

int BrowserInsets::contentTopInset() const
{
    // A height of 40 gives 36; one of 3 gives 0, not -1.
    return std::max(0, int(std::lround(headerHeight_ - 4)));
}
