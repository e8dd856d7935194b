/*
 * Shows one SymbolIcons pixmap and schedules a repaint only when the name or colour really
 * changes. With no valid colour set, color() reads the palette anew at each paint.
 */
#include "views/common/icons/IconView.h"

#include "views/common/icons/SymbolIcons.h"

#include <QPainter>

IconView::IconView(const QString& name, QWidget* parent) : QWidget(parent), name_(name)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconView::setName(const QString& name)
{
    if (name_ == name)
        return;
    name_ = name;
    update();
}

QColor IconView::color() const
{
    return color_.isValid() ? color_ : palette().color(QPalette::WindowText);
}

void IconView::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Passing the device ratio gets a pixmap with one pixel per device pixel.
    painter.drawPixmap(0, 0, SymbolIcons::pixmap(name_, size(), color(), devicePixelRatioF()));
}
