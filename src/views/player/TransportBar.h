#pragma once

#include <QWidget>

#include <optional>

class FloatingPlayerState;
class PositionFollower;
class PlaybackModePicker;
class QLabel;
class QSlider;
class QToolButton;
class SampleInfoView;

// The panel's always-visible row: stop, play/pause, mode picker, sample information, position
// slider and text, and the expand chevron. Laid out by hand so that the sample information,
// not the controls, gives up width when the row is narrow.
class TransportBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int paddingX = 12;
    static constexpr int paddingY = 10;
    static constexpr int spacing = 8;
    static constexpr int sliderMinWidth = 40;
    static constexpr int sliderMaxWidth = 200;

    explicit TransportBar(FloatingPlayerState* model, QWidget* parent = nullptr);
    ~TransportBar() override;

    QToolButton* stopButton() const { return stopButton_; }
    QToolButton* playPauseButton() const { return playPauseButton_; }
    PlaybackModePicker* modePicker() const { return modePicker_; }
    SampleInfoView* infoView() const { return infoView_; }
    QSlider* positionSlider() const { return slider_; }
    QLabel* positionLabel() const { return positionLabel_; }
    QToolButton* expandButton() const { return expandButton_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshPosition();
    void layoutChildren();
    int contentHeight() const;

    FloatingPlayerState* model_;
    // Follows the position while shown; hidden, the bar costs playback nothing.
    PositionFollower* follower_;
    QToolButton* stopButton_;
    QToolButton* playPauseButton_;
    PlaybackModePicker* modePicker_;
    SampleInfoView* infoView_;
    QSlider* slider_;
    QLabel* positionLabel_;
    QToolButton* expandButton_;
    // The whole second the position text shows: only a new one is written out.
    std::optional<qint64> shownSecond_;
};
