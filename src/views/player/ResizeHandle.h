#pragma once

#include <QPointF>
#include <QWidget>

class FloatingPlayerState;

// The strip above the expanded editor that the user drags to change the editor's height.
class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit ResizeHandle(FloatingPlayerState* model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FloatingPlayerState* model_;
    // In window coordinates: the handle itself moves with the height it sets.
    QPointF pressPosition_;
    bool pressed_ = false;
};
