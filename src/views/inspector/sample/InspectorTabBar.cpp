/*
 * Draws a capsule-shaped bar with two tab buttons and marks the selected one. A click only emits
 * `tabPressed`; the highlight moves when the owner calls setSelected(), which stores the tab and
 * restyles both buttons. The bar paints the capsule itself and the buttons lie on top of it.
 */
#include "views/inspector/sample/InspectorTabBar.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Starts from the palette's text colour, so the tint suits light and dark palettes alike.
QColor primaryWithAlpha(const QWidget* widget, qreal alpha)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

InspectorTabBar::InspectorTabBar(SampleInspectorTab selected, QWidget* parent) : QWidget(parent), selected_(selected)
{
    auto make = [this](SampleInspectorTab tab) {
        auto* button = new QToolButton(this);
        button->setObjectName(toString(tab));
        button->setToolTip(toString(tab));
        button->setAutoRaise(true);
        button->setIconSize(QSize(12, 12));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(barHeight);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, tab] { emit tabPressed(tab); });
        return button;
    };
    details_ = make(SampleInspectorTab::details);
    usage_ = make(SampleInspectorTab::usage);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(details_, 1);
    layout->addWidget(usage_, 1);
    setFixedHeight(barHeight);
    // Needs both buttons, so it comes after they are made.
    restyle();
}

QToolButton* InspectorTabBar::button(SampleInspectorTab tab) const
{
    // Every value other than `details` yields the usage button.
    return tab == SampleInspectorTab::details ? details_ : usage_;
}

void InspectorTabBar::setSelected(SampleInspectorTab tab)
{
    if (selected_ == tab)
        return;
    selected_ = tab;
    restyle();
}

void InspectorTabBar::restyle()
{
    for (SampleInspectorTab tab : {SampleInspectorTab::details, SampleInspectorTab::usage}) {
        QToolButton* button = this->button(tab);
        const bool chosen = tab == selected_;
        const QString symbol = tab == SampleInspectorTab::details ? QStringLiteral("doc")
                                                                 : QStringLiteral("arrow.triangle.branch");
        // The colour goes into the icon when it is made, so a change of selection needs new icons
        // for both tabs.
        button->setIcon(SymbolIcons::icon(symbol, chosen ? palette().color(QPalette::WindowText) : secondaryColor()));
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                .arg(barHeight / 2)
                .arg(chosen ? primaryWithAlpha(this, 0.10).name(QColor::HexArgb) : QStringLiteral("transparent")));
    }
}

void InspectorTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the box shrinks by half a pixel on each side: at
    // a width of 100 the path runs from 0.5 to 99.5 and the outline fills pixels 0 and 99 without
    // being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, primaryWithAlpha(this, 0.05));
    painter.setPen(QPen(primaryWithAlpha(this, 0.15), 1));
    painter.drawPath(capsule);
}
