#pragma once

#include "audio/player/SlicePlaybackMode.h"

#include <QList>
#include <QWidget>

class FloatingPlayerModel;
class QToolButton;

// One small button per playback mode; the player's mode is the highlighted one.
class PlaybackModePicker : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackModePicker(FloatingPlayerModel* model, QWidget* parent = nullptr);

    QToolButton* button(SlicePlaybackMode mode) const;
    static QString symbol(SlicePlaybackMode mode);
    static QString help(SlicePlaybackMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    FloatingPlayerModel* model_;
    QList<QToolButton*> buttons_;
};
