/*
 * Turns a left-button drag into calls on the shared state, which works out the height, and draws a
 * small pill as the grip. A press only records its position; moves send that position with the
 * current one, and the release ends the drag.
 */
#include "views/player/ResizeHandle.h"

#include "views/common/style/ColorNames.h"
#include "views/player/FloatingPlayerState.h"

#include <QMouseEvent>
#include <QPainter>

ResizeHandle::ResizeHandle(FloatingPlayerState* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFixedHeight(int(FloatingPlayerState::resizeHandleHeight));
    setCursor(Qt::SizeVerCursor);
    connect(model_, &FloatingPlayerState::resizingChanged, this, qOverload<>(&QWidget::update));
}

void ResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = palette().color(QPalette::Highlight);
    if (!model_->isResizing()) {
        // Idle, the secondary colour keeps 30 % of its own opacity; the highlight colour marks a
        // resize.
        fill = secondaryColor();
        fill.setAlphaF(fill.alphaF() * 0.3f);
    }
    painter.setBrush(fill);
    const QRectF pill(width() / 2.0 - 12, height() / 2.0 - 1.5, 24, 3);
    painter.drawRoundedRect(pill, 1.5, 1.5);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    pressPosition_ = event->scenePosition();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_)
        model_->resizeDragChanged(pressPosition_, event->scenePosition());
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button leaves a left-button drag running.
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    model_->resizeDragEnded();
}
