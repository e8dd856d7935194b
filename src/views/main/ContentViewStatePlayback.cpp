// The window's appearance.

#include "views/main/ContentViewModel.h"

#include "audio/player/AudioPlayer.h"

// --- appearance -------------------------------------------------------------------------------------

void ContentViewModel::contentAppeared()
{
    sidebarExpansion_->loadExpandedState();
    QCoro::Task<> counting = filterCounts_->load();
    Q_UNUSED(counting);
}

void ContentViewModel::contentDisappeared()
{
    audioPlayer_->stop();
}
