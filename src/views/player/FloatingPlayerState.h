#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"

#include <QObject>
#include <QPointF>
#include <QProperty>
#include <QString>

#include <functional>
#include <optional>

// The floating player panel's state and handlers: the transport's play/pause rules, the
// position slider, the panel's expansion and the editor height set by dragging the handle.
// `isExpanded` and `isResizing` belong to the host and outlive the panel. The sample is followed
// through `library`, and let go of once its file leaves the library. Main thread only.
class FloatingPlayerState : public QObject {
    Q_OBJECT
public:
    static constexpr double minPlayerHeight = 200;
    static constexpr double maxPlayerHeight = 600;
    static constexpr double resizeHandleHeight = 8;
    // A drag on the handle shorter than this is not a resize.
    static constexpr double resizeMinimumDistance = 10;

    FloatingPlayerState(AudioPlayer* audioPlayer, SamplePtr sample, SampleLibraryPtr library,
                        QProperty<bool>* isExpanded, QProperty<bool>* isResizing,
                        std::function<void()> onResizeStart = {}, QObject* parent = nullptr);

    AudioPlayer* audioPlayer() const { return audioPlayer_; }
    const SamplePtr& sample() const { return sample_; }
    void setSample(SamplePtr sample, SampleLibraryPtr library);

    // The shown sample is the one loaded for playback (two absent samples count as one).
    bool isCurrentSample() const;
    QString playPauseSymbol() const;
    QString playPauseHelp() const;
    void stop();
    void playPause();
    void chooseMode(SlicePlaybackMode mode);

    // The slider works in whole milliseconds over 0…max(duration, 0.1 s).
    int sliderMaximum() const;
    int sliderValue() const;
    // Only the user's moves seek; the position polled during playback never comes back here.
    void sliderMovedByUser(int milliseconds);
    QString positionText() const;
    // Seconds of playback from `position` until the slider, `sliderPixels` long, or the
    // whole-second position text would change.
    double secondsToNextChange(double position, double sliderPixels) const;

    QString nameText() const;
    // Or, for a file that cannot be read, why (as its row says).
    QString durationText() const;
    // "N slices" (the count of cue points), or none without cue points.
    std::optional<QString> sliceBadgeText() const;

    bool isExpanded() const { return isExpanded_->value(); }
    void toggleExpanded();
    QString expandSymbol() const;
    QString expandHelp() const;
    bool isResizing() const { return isResizing_->value(); }

    // The editor's height as stored, unclamped until the user resizes.
    double playerHeight() const;
    // A drag on the resize handle, in window coordinates; `start` is where it began.
    void resizeDragChanged(QPointF start, QPointF current);
    void resizeDragEnded();

signals:
    // The transport's texts, symbols or enabled modes may have changed.
    void changed();
    // The length changed, so the slider's range (the polled position reaches the transport
    // through its own PositionFollower while it is shown).
    void positionChanged();
    void expandedChanged();
    void resizingChanged();
    void playerHeightChanged(double height);

private:
    void setPlayerHeight(double height);
    void watchSample();

    AudioPlayer* audioPlayer_;
    SamplePtr sample_;
    SampleLibraryPtr library_;
    QProperty<bool>* isExpanded_;
    QProperty<bool>* isResizing_;
    std::function<void()> onResizeStart_;
    QPropertyNotifier expandedNotifier_;
    QPropertyNotifier resizingNotifier_;
    double dragStartHeight_ = 0;
    double dragStartY_ = 0;
    // The handle's gesture has passed its minimum distance and is being followed.
    bool dragActive_ = false;
    SampleWatch sampleWatch_;
};
