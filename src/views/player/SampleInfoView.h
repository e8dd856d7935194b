#pragma once

#include <QWidget>

class FloatingPlayerState;

// The panel's sample name over its duration and slice badge. It gives up width first when
// the bar is narrow: the name is cut in the middle, down to nothing.
class SampleInfoView : public QWidget {
    Q_OBJECT
public:
    explicit SampleInfoView(FloatingPlayerState* model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The badge's frame, or an empty one when there is no badge.
    QRect badgeRect() const;
    // The name as drawn at the view's width.
    QString shownName() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont() const;
    QFont captionFont() const;
    QFont caption2Font() const;
    QRect durationRect() const;

    FloatingPlayerState* model_;
};
