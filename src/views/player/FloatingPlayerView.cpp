/*
 * Draws a rounded panel with a shadow and stacks a transport bar under an area that opens and
 * closes. Changes arrive as signals from the shared FloatingPlayerState: an expansion change
 * animates the area's height, a new editor height sets it directly. Both routes end in
 * setExpandedAreaHeight(), which stores the height that sizeHint() and layoutChildren() read,
 * tells the host's layout and places the children. The background is rendered into a pixmap,
 * thrown away on a resize or palette change and rebuilt by the next paint.
 */
#include "views/player/FloatingPlayerView.h"

#include "views/common/style/PaintBands.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/ResizeHandle.h"
#include "views/player/TransportBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
constexpr int separatorHeight = 1;
constexpr int expandMs = 250;
}

FloatingPlayerView::FloatingPlayerView(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                                       QProperty<bool>* isExpanded, QProperty<bool>* isResizing,
                                       std::function<void()> onResizeStart,
                                       const MakeExpandedPlayerArea& makeExpandedArea, QWidget* parent)
    : FloatingPlayerPanel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    model_ = new FloatingPlayerState(audioPlayer, sample, library, isExpanded, isResizing,
                                     std::move(onResizeStart), this);

    expandedArea_ = new QWidget(this);
    resizeHandle_ = new ResizeHandle(model_, expandedArea_);
    editor_ = makeExpandedArea(sample, library, model_->playerHeight(), expandedArea_);
    separator_ = new QWidget(expandedArea_);
    // A plain QWidget fills itself only with this set, so the line is the Window colour given
    // below: the text colour at 10 % opacity.
    separator_->setAutoFillBackground(true);
    QPalette line = separator_->palette();
    QColor lineColor = line.color(QPalette::WindowText);
    lineColor.setAlphaF(0.1f);
    line.setColor(QPalette::Window, lineColor);
    separator_->setPalette(line);
    // The handle lies over the editor's top edge.
    resizeHandle_->raise();

    transportBar_ = new TransportBar(model_, this);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(expandMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setExpandedAreaHeight(value.toInt()); });

    connect(model_, &FloatingPlayerState::expandedChanged, this, &FloatingPlayerView::expandedChanged);
    connect(model_, &FloatingPlayerState::playerHeightChanged, this, [this](double height) {
        editor_->setPlayerHeight(height);
        // The panel follows the pointer while resizing, with no animation.
        animation_->stop();
        // While collapsed, only the editor takes the new height; the area stays closed.
        if (model_->isExpanded())
            setExpandedAreaHeight(targetAreaHeight());
    });
    // Last, since the layout it triggers reads the bar, handle, editor and separator created
    // above.
    setExpandedAreaHeight(targetAreaHeight());
}

FloatingPlayerView::~FloatingPlayerView() = default;

void FloatingPlayerView::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    model_->setSample(sample, library);
    editor_->setSample(std::move(sample), std::move(library));
}

int FloatingPlayerView::targetAreaHeight() const
{
    if (!model_->isExpanded())
        return 0;
    // layoutChildren() rounds the same way, so a fully open area has its content at offset 0: a
    // height of 300.4 gives 8 + 300 + 1 = 309.
    const int editorHeight = std::max(0, int(std::lround(model_->playerHeight())));
    return resizeHandle_->height() + editorHeight + separatorHeight;
}

int FloatingPlayerView::expandedAreaHeight() const
{
    return areaHeight_;
}

void FloatingPlayerView::expandedChanged()
{
    const int target = targetAreaHeight();
    animation_->stop();
    if (!animated_ || !isVisible()) {
        setExpandedAreaHeight(target);
        return;
    }
    // Starting from the present height lets a toggle in mid-animation turn round without a jump:
    // closing from 120 runs 120 to 0.
    animation_->setStartValue(areaHeight_);
    animation_->setEndValue(target);
    animation_->start();
}

void FloatingPlayerView::setExpandedAreaHeight(int height)
{
    // The height alone is not enough: at construction it is already 0, yet a child of an unshown
    // parent does not count as hidden until setVisible(false).
    if (height == areaHeight_ && expandedArea_->isHidden() == (height <= 0))
        return;
    areaHeight_ = height;
    expandedArea_->setVisible(height > 0);
    updateGeometry();
    // The panel's own size may not have changed yet, or at all, so the children are placed here
    // and not left to resizeEvent().
    layoutChildren();
}

QRect FloatingPlayerView::bodyRect() const
{
    // Margins are 8 at the sides, 4 above and 12 below, the shadow being shifted down by 4; top
    // and bottom still add up to the 16 that sizeHint() reserves.
    return rect().adjusted(shadowRadius, shadowRadius - shadowOffsetY, -shadowRadius,
                           -(shadowRadius + shadowOffsetY));
}

QSize FloatingPlayerView::sizeHint() const
{
    const QSize bar = transportBar_->sizeHint();
    return {bar.width() + 2 * shadowRadius, bar.height() + areaHeight_ + 2 * shadowRadius};
}

QSize FloatingPlayerView::minimumSizeHint() const
{
    return {2 * shadowRadius, sizeHint().height()};
}

void FloatingPlayerView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
    background_ = QPixmap();
}

void FloatingPlayerView::changeEvent(QEvent* event)
{
    // The body is drawn in the palette's colours: a theme change shows at once.
    if (event->type() == QEvent::PaletteChange)
        background_ = QPixmap();
    FloatingPlayerPanel::changeEvent(event);
}

void FloatingPlayerView::layoutChildren()
{
    const QRect body = bodyRect();
    const int barHeight = transportBar_->sizeHint().height();
    transportBar_->setGeometry(body.left(), body.bottom() + 1 - barHeight, body.width(), barHeight);
    // The area grows upward from the bar; its content keeps its full size and is cut at the
    // top while the area opens or closes.
    const int areaTop = body.bottom() + 1 - barHeight - areaHeight_;
    expandedArea_->setGeometry(body.left(), areaTop, body.width(), areaHeight_);
    const int handleHeight = resizeHandle_->height();
    const int editorHeight = std::max(0, int(std::lround(model_->playerHeight())));
    // Zero when fully open and negative on the way: with 309 of content and an area of 100 it is
    // -209, leaving the lowest 100 pixels in view.
    const int offset = areaHeight_ - (handleHeight + editorHeight + separatorHeight);
    resizeHandle_->setGeometry(0, offset, body.width(), handleHeight);
    editor_->setGeometry(0, offset + handleHeight, body.width(), editorHeight);
    separator_->setGeometry(0, offset + handleHeight + editorHeight, body.width(), separatorHeight);
}

void FloatingPlayerView::renderBackground()
{
    const qreal ratio = devicePixelRatioF();
    background_ = QPixmap(size() * ratio);
    background_.setDevicePixelRatio(ratio);
    background_.fill(Qt::transparent);
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF body = bodyRect();
    // A soft shadow: rings of falling opacity whose alphas add up to about 15 % black.
    for (int i = shadowRadius; i >= 1; --i) {
        const double spread = i;
        // The weights 8 to 1 sum to 36, half of 8 * 9, so the eight alphas total 0.15; the rings
        // overlap, so the shadow is darkest next to the body.
        const double alpha = 0.15 * 2.0 * (shadowRadius + 1 - i) / (shadowRadius * (shadowRadius + 1));
        painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * alpha))));
        painter.drawRoundedRect(body.translated(0, shadowOffsetY).adjusted(-spread, -spread, spread, spread),
                                cornerRadius + spread, cornerRadius + spread);
    }
    // Clear the shadow under the body so the translucent body does not darken.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawRoundedRect(body, cornerRadius, cornerRadius);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.86f);
    painter.setBrush(material);
    painter.drawRoundedRect(body, cornerRadius, cornerRadius);
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.08f);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width so that the rim stays inside the body.
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void FloatingPlayerView::initPainter(QPainter*) const
{
    // Its paint only copies a pixmap, which needs no pen, brush or font: this saves looking up
    // the palette and the font's resolution at every frame.
}

void FloatingPlayerView::paintEvent(QPaintEvent* event)
{
    // The size check also catches a new device pixel ratio, which need not come with a resize.
    if (background_.isNull() || background_.size() != size() * devicePixelRatioF())
        renderBackground();
    // While playing the region is a few small strips (a time readout, a playhead, the slider's
    // thumb) at every frame.
    QPainter painter(this);
    drawPixmapInBands(painter, event->region(), background_);
}
