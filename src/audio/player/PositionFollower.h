#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class AudioPlayer;

// Something shown that follows the player's position. While it follows (its view is shown),
// the player polls for it and `moved` runs after every poll that moved the position; while it
// does not, it costs the player nothing. `nextChange` answers, for a position, how many
// seconds of playback until what is shown would change (its next pixel or label text), so
// that the player polls no more often than the screen can show.
class PositionFollower final : public QObject {
    Q_OBJECT
public:
    using NextChange = std::function<double(double position)>;

    PositionFollower(AudioPlayer* player, NextChange nextChange, std::function<void()> moved,
                     QObject* parent = nullptr);
    ~PositionFollower() override;

    bool isFollowing() const { return following_; }
    void setFollowing(bool following);
    double secondsToNextChange(double position) const { return nextChange_(position); }

    // Seconds from `position` until the next multiple of `step` (plus `phase`): when a value
    // shown in steps of `step` next changes. A step of 0 or less changes every frame.
    static double untilNextStep(double position, double step, double phase = 0);

private:
    QPointer<AudioPlayer> player_;
    NextChange nextChange_;
    std::function<void()> moved_;
    QMetaObject::Connection connection_;
    bool following_ = false;
};
