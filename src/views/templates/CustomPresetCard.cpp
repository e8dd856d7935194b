#include "views/templates/CustomPresetCard.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"
#include "views/common/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QStringList CustomPresetCard::summary(const CustomPreset::AudioRequirements& audio)
{
    QStringList texts;
    if (audio.sampleRate) {
        const double kHz = std::trunc(*audio.sampleRate / 1000.0);
        // Beyond this a whole number of kHz no longer fits a 64-bit integer.
        constexpr double kLimit = 9.2e18;
        if (std::isfinite(kHz) && std::fabs(kHz) < kLimit)
            texts.append(QString::number(static_cast<qint64>(kHz)) + QStringLiteral("kHz"));
    }
    if (audio.bitDepth)
        texts.append(QString::number(*audio.bitDepth) + QStringLiteral("-bit"));
    if (audio.channels)
        texts.append(*audio.channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
    return texts;
}

CustomPresetCard::CustomPresetCard(const CustomPreset& preset, bool isSelected,
                                   std::function<void()> onSelect, std::function<void()> onEdit,
                                   std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), preset_(preset), isSelected_(isSelected), onSelect_(std::move(onSelect))
{
    setObjectName(QStringLiteral("card-") + preset.id);
    setAttribute(Qt::WA_Hover);
    setMinimumWidth(0);

    auto* row = new QHBoxLayout(this);
    // The card's size comes from sizeHint() below, not from what the row holds at the moment.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);

    auto* icon = new IconView(preset.icon, this);
    icon->setColor(colorFromName(preset.color));
    icon->setFixedSize(28, 24);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    nameLabel_ = new ElidedLabel(preset.name, this);
    nameLabel_->setObjectName(QStringLiteral("name"));
    QFont nameFont = nameLabel_->font();
    nameFont.setWeight(QFont::Medium);
    nameLabel_->setFont(nameFont);
    texts->addWidget(nameLabel_);
    // One line, so that it shortens from its end like the name does (three labels would each
    // shrink to an ellipsis), and keeps its height when empty.
    ElidedLabel* summaryLine = SettingsStyle::elidedCaption(summary(preset.audio).join(QStringLiteral("  ")), this);
    summaryLine->setObjectName(QStringLiteral("summary"));
    texts->addWidget(summaryLine);
    row->addLayout(texts, 1);

    hoverButtons_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(hoverButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // Tool buttons: bordered, and no wider than their text, which leaves the name what room
    // there is.
    editButton_ = new QToolButton(hoverButtons_);
    editButton_->setText(QStringLiteral("Edit"));
    deleteButton_ = new QToolButton(hoverButtons_);
    deleteButton_->setText(QStringLiteral("Delete"));
    SettingsStyle::setTextColor(deleteButton_, colorFromName(QStringLiteral("red")));
    for (QToolButton* button : {editButton_, deleteButton_}) {
        button->setFont(SettingsStyle::captionFont(button->font()));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(button);
    }
    connect(editButton_, &QToolButton::clicked, this, [onEdit = std::move(onEdit)] {
        if (onEdit)
            onEdit();
    });
    connect(deleteButton_, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
    hoverButtons_->setVisible(false);
    row->addWidget(hoverButtons_, 0, Qt::AlignVCenter);
}

QSize CustomPresetCard::sizeHint() const
{
    // The buttons shown on hover take their room from the texts, never from the grid: the card
    // asks for the same size whether or not they show, and its column sets its width.
    const QMargins margins = layout()->contentsMargins();
    const int buttons = hoverButtons_->sizeHint().height() + margins.top() + margins.bottom();
    return {0, std::max(layout()->sizeHint().height(), buttons)};
}

QSize CustomPresetCard::minimumSizeHint() const { return sizeHint(); }

void CustomPresetCard::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    update();
}

void CustomPresetCard::setHovering(bool hovering)
{
    isHovering_ = hovering;
    hoverButtons_->setVisible(hovering);
}

void CustomPresetCard::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QFrame::enterEvent(event);
}

void CustomPresetCard::leaveEvent(QEvent* event)
{
    setHovering(false);
    QFrame::leaveEvent(event);
}

void CustomPresetCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onSelect_)
        onSelect_();
    QFrame::mousePressEvent(event);
}

void CustomPresetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    shape.addRoundedRect(box, 8, 8);
    const QColor accent = palette().color(QPalette::Highlight);
    if (isSelected_) {
        QColor fill = accent;
        fill.setAlphaF(0.1f);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(accent, 2));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, palette().color(QPalette::Base));
    }
}
