#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/library/Sample.h"
#include "views/common/SampleView.h"
#include "views/player/SamplePlayerLayers.h"

#include <QFont>
#include <QStaticText>
#include <QTimer>

class PositionFollower;
class QToolButton;
class SamplePlayerState;
class WaveformGenerator;

// The small player at the top of the sample inspector: the sample's waveform with its cue
// markers and playhead, the times, and a play button. A click or drag on the waveform starts
// the sample from its beginning.
class SamplePlayerView : public SampleView {
    Q_OBJECT
public:
    static constexpr int panelHeight = 120;
    static constexpr int inset = 4;

    // `generator` defaults to the shared one.
    SamplePlayerView(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                     WaveformGenerator* generator = nullptr, QWidget* parent = nullptr);
    ~SamplePlayerView() override;

    SamplePlayerState* model() const { return model_; }
    QToolButton* playButton() const { return playButton_; }
    void setSample(SamplePtr sample, SampleLibraryPtr library) override;

    // The band the waveform and cue markers are drawn in.
    QRectF bandRect() const;
    // The time label's frame in the top trailing corner, and its text.
    QRect timeLabelRect() const;
    QString timeText() const;

    QSize sizeHint() const override { return {320, panelHeight}; }
    QSize minimumSizeHint() const override { return {80, panelHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void positionMoved();
    // What the position changes on screen: the playhead's device pixel and the label's second.
    std::pair<int, qint64> positionKey(double ratio) const;
    // The device pixel ratio of the last paint (the screen's before the first).
    double drawnRatio() const;
    bool showsWaveform() const;
    QFont caption2Font() const;
    void paintSpinner(QPainter& painter);
    // `dirty`: the paint's region; what lies wholly outside it is not drawn.
    void paintWaveformArea(QPainter& painter, const QRect& dirty);
    void placePlayButton();

    SamplePlayerState* model_;
    // Follows the position while shown; hidden, the view costs playback nothing.
    PositionFollower* follower_;
    QToolButton* playButton_;
    QTimer spinnerTimer_;
    int spinnerStep_ = 0;
    std::pair<int, qint64> drawnPosition_;
    // Where the last paint put the played part's edge and the label: a move repaints from there.
    double drawnPlayheadX_ = 0;
    QRect drawnLabel_;
    // The device pixel ratio of the last paint: a new one repaints the whole window anyway, and
    // asking for it at every poll walks up to the screen.
    double drawnRatio_ = 0;
    SamplePlayerLayers layers_;
    // The label's last measured text and its size.
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable int measuredWidth_ = 0;
    mutable int measuredHeight_ = 0;
    // The label's text laid out, and the font it was laid out in.
    QStaticText labelText_;
    QFont labelTextFont_;
};
