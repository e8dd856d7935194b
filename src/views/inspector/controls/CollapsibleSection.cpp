/*
 * Shows or hides a content widget under a clickable header, sliding it open and closed. A click
 * runs toggle, which flips expanded_ and runs animation_ towards 1 for open or 0 for closed; its
 * ticks go to applyProgress, and its end to settle, which sets the resting state. setExpanded
 * skips the animation and settles at once. The content sits inside clip_, so the animation limits
 * the height of clip_ and leaves the content's own size settings alone.
 */
#include "views/inspector/controls/CollapsibleSection.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/common/style/TextStyles.h"

#include "views/inspector/blocks/InspectorSection.h"

#include <QPainter>
#include <QVBoxLayout>

SectionHeaderButton::SectionHeaderButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void SectionHeaderButton::setChevronAngle(qreal degrees)
{
    if (chevronAngle_ == degrees)
        return;
    chevronAngle_ = degrees;
    update();
}

QFont SectionHeaderButton::titleFont() const
{
    QFont font = textFont(TextStyle::subheadline, this->font());
    font.setWeight(QFont::DemiBold);
    return font;
}

int SectionHeaderButton::chevronSide() const
{
    return QFontMetrics(textFont(TextStyle::caption, font())).height();
}

QSize SectionHeaderButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // The 8 is the gap between title and chevron, and paintEvent reserves the same. A title 60
    // wide with a chevron of 14 asks for 82.
    return {metrics.horizontalAdvance(text()) + 8 + chevronSide(), std::max(metrics.height(), chevronSide())};
}

void SectionHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(titleFont());
    painter.setPen(secondaryColor());
    const int side = chevronSide();
    // Leaves out the chevron and its gap, so a long title is elided before it reaches them.
    const QRect textRect = rect().adjusted(0, 0, -(side + 8), 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(QFontMetrics(painter.font()), text(), Qt::ElideRight, textRect.width()));

    const QPointF centre(width() - side / 2.0, height() / 2.0);
    // Moving the origin to the chevron's centre first makes it turn about its own middle. The
    // title must be drawn before this, as the transform applies to whatever follows.
    painter.translate(centre);
    painter.rotate(chevronAngle_);
    const QPixmap chevron = SymbolIcons::pixmap(QStringLiteral("chevron.down"), QSize(side, side),
                                                tertiaryColor(), devicePixelRatioF());
    painter.drawPixmap(QPointF(-side / 2.0, -side / 2.0), chevron);
}

CollapsibleSection::CollapsibleSection(const QString& title, bool expanded, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), expanded_(expanded)
{
    header_ = new SectionHeaderButton(title, this);
    header_->setObjectName(QStringLiteral("sectionHeader"));
    connect(header_, &QAbstractButton::clicked, this, &CollapsibleSection::toggle);

    // The content sits in a clipping box whose height the animation opens and closes.
    clip_ = new QWidget(this);
    auto* clipLayout = new QVBoxLayout(clip_);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    // Reparenting hands the content to clip_, so it is destroyed with the section.
    content_->setParent(clip_);
    clipLayout->addWidget(content_);

    QVBoxLayout* layout = makeStack(this, 8);
    layout->addWidget(header_);
    layout->addWidget(clip_);

    animation_.setDuration(animationMilliseconds);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toReal()); });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        settle();
        emit animationFinished();
    });
    settle();
}

QString CollapsibleSection::title() const { return header_->text(); }

// Reads the widget's own hidden flag, so the answer holds even while the window is not yet on
// screen.
bool CollapsibleSection::isContentShown() const { return !clip_->isHidden(); }

void CollapsibleSection::setExpanded(bool expanded)
{
    // A caller that passes back the state just reported by expandedChanged returns here, and the
    // running animation goes on undisturbed.
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    // Stopping midway does not emit finished, so animationFinished is not reported for a run cut
    // short here.
    animation_.stop();
    settle();
}

void CollapsibleSection::toggle()
{
    expanded_ = !expanded_;
    // expanded_ is already flipped, so a section at rest starts from 0 when opening and from 1
    // when closing. A click during a run goes on from where it is: closing at 0.4 turns into
    // opening from 0.4. This must be read before stop(), after which isAnimating() is false.
    const qreal from = isAnimating() ? animation_.currentValue().toReal() : (expanded_ ? 0.0 : 1.0);
    animation_.stop();
    animation_.setStartValue(from);
    animation_.setEndValue(expanded_ ? 1.0 : 0.0);
    clip_->show();
    // settle left the height unlimited, so the starting height is set before the first tick;
    // otherwise an opening section could flash at full size.
    applyProgress(from);
    animation_.start();
    // Emitted last, so that a handler finds the new state in place and the animation started.
    emit expandedChanged(expanded_);
}

void CollapsibleSection::applyProgress(qreal progress)
{
    // A progress of 0.25 gives -67.5 degrees.
    header_->setChevronAngle(-90.0 * (1.0 - progress));
    // Measured again at each tick, so a change of width or content during the run is followed.
    // Content 200 high at a progress of 0.25 shows 50.
    const int full = content_->hasHeightForWidth() ? content_->heightForWidth(clip_->width())
                                                   : content_->sizeHint().height();
    clip_->setMaximumHeight(int(full * progress));
}

void CollapsibleSection::settle()
{
    header_->setChevronAngle(expanded_ ? 0 : -90);
    // Lifts the limit left by the animation, so that open content can grow later.
    clip_->setMaximumHeight(QWIDGETSIZE_MAX);
    clip_->setVisible(expanded_);
}
