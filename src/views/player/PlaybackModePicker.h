#pragma once

#include "audio/player/SlicePlaybackMode.h"

#include <QList>
#include <QWidget>

class FloatingPlayerState;
class QToolButton;

// One small button per playback mode; the player's mode is the highlighted one.
class PlaybackModePicker : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackModePicker(FloatingPlayerState* model, QWidget* parent = nullptr);

    QToolButton* button(SlicePlaybackMode mode) const;
    static QString symbol(SlicePlaybackMode mode);
    static QString help(SlicePlaybackMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    FloatingPlayerState* model_;
    QList<QToolButton*> buttons_;
};
