/*
 * Ties something shown to a player: following connects `moved` to its position signal and
 * registers this object as a follower, and ending it undoes both.
 */
#include "audio/player/PositionFollower.h"

#include "audio/player/AudioPlayer.h"

#include <cmath>

PositionFollower::PositionFollower(AudioPlayer* player, NextChange nextChange, std::function<void()> moved,
                                   QObject* parent)
    : QObject(parent)
    , player_(player)
    , nextChange_(std::move(nextChange))
    , moved_(std::move(moved))
{
}

PositionFollower::~PositionFollower()
{
    setFollowing(false);
}

void PositionFollower::setFollowing(bool following)
{
    // Repeated calls with the same value stop here, so adding and removing stay paired.
    if (following == following_ || !player_)
        return;
    following_ = following;
    if (following) {
        if (moved_)
            connection_ = connect(player_.data(), &AudioPlayer::playbackPositionChanged, this, moved_);
        player_->addFollower(this);
    } else {
        disconnect(connection_);
        player_->removeFollower(this);
    }
}

double PositionFollower::untilNextStep(double position, double step, double phase)
{
    if (!(step > 0) || !std::isfinite(position))
        return 0;
    // std::fmod keeps the dividend's sign: position 1, phase 3 and step 5 give -2, corrected to 3,
    // which leaves 2 seconds.
    const double into = std::fmod(position - phase, step);
    return step - (into < 0 ? into + step : into);
}
