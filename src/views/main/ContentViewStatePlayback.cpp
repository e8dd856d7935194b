// The window's appearance.

#include "views/main/ContentViewState.h"

#include "audio/player/AudioPlayer.h"

// --- appearance -------------------------------------------------------------------------------------

void ContentViewState::contentAppeared()
{
    sidebarExpansion_->loadExpandedState();
    // Dropping a QCoro task does not cancel its coroutine: the count runs on after this returns
    // and publishes through the signals of FilterCounts.
    QCoro::Task<> counting = filterCounts_->load();
    Q_UNUSED(counting);
}

void ContentViewState::contentDisappeared()
{
    audioPlayer_->stop();
}
