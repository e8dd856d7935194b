/*
 * Draws tag chips and suggested tags as tinted capsules. CapsuleChip supplies the background and a
 * horizontal row, which its subclasses fill in their constructors, so the order of the calls is
 * the order from left to right. Clicks only run the functions handed in; the chips do not change
 * their own tag or remove themselves. SuggestionRow rebuilds its buttons when its list of tags
 * changes.
 */
#include "views/inspector/controls/CapsuleChip.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/MeasuredLabel.h"
#include "views/inspector/controls/FlowLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

void paintCapsule(QWidget* widget, const QColor& color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // The half-pixel inset keeps the antialiased edge inside the widget. A widget 20 high gives a
    // box 19 high and a radius of 9.5, so the ends are half circles.
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, color);
}

} // namespace

CapsuleChip::CapsuleChip(const QColor& background, QWidget* parent) : QWidget(parent), background_(background)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 4, 8, 4);
    row_->setSpacing(2);
    // Keeps the chip at the size its contents ask for, however much room there is around it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QToolButton* CapsuleChip::addSymbolButton(const QString& symbol, const QColor& color, const QString& objectName,
                                          std::function<void()> action)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(SymbolIcons::icon(symbol, color));
    const int side = QFontMetrics(textFont(TextStyle::caption2, font())).height();
    button->setIconSize(QSize(side, side));
    // Leaves one pixel around the icon: a side of 12 gives a button of 14.
    button->setFixedSize(side + 2, side + 2);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    // The action is called unchecked and must not be empty, which is why the subclasses test it
    // before adding a button.
    connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    row_->addWidget(button);
    return button;
}

void CapsuleChip::addTagText(const QString& tag)
{
    auto* label = new MeasuredLabel(tag, this);
    label->setObjectName(QStringLiteral("chipText"));
    setTextStyle(label, TextStyle::caption);
    row_->addWidget(label);
}

void CapsuleChip::paintEvent(QPaintEvent*) { paintCapsule(this, background_); }

// The tint is taken from the application palette once, when the chip is made. With an empty
// onRemove, removeButton_ stays null, so callers of removeButton() must check it.
TagChip::TagChip(const QString& tag, std::function<void()> onRemove, QWidget* parent)
    : CapsuleChip(withAlpha(QApplication::palette().color(QPalette::Highlight), 0.15), parent), tag_(tag)
{
    addTagText(tag);
    if (onRemove)
        removeButton_ = addSymbolButton(QStringLiteral("xmark.circle.fill"), secondaryColor(),
                                        QStringLiteral("chipRemove"), std::move(onRemove));
}

PartialTagChip::PartialTagChip(const QString& tag, std::function<void()> onAdd, std::function<void()> onRemove,
                               QWidget* parent)
    : CapsuleChip(withAlpha(colorFromName(QStringLiteral("orange")), 0.15), parent), tag_(tag)
{
    // Added before the text so that the plus stands at its left; the remove button comes after the
    // text and stands at its right. Either pointer stays null without its action.
    if (onAdd)
        addButton_ = addSymbolButton(QStringLiteral("plus.circle"), colorFromName(QStringLiteral("green")),
                                     QStringLiteral("chipAdd"), std::move(onAdd));
    addTagText(tag);
    if (onRemove)
        removeButton_ = addSymbolButton(QStringLiteral("xmark.circle.fill"), secondaryColor(),
                                        QStringLiteral("chipRemove"), std::move(onRemove));
}

SuggestionButton::SuggestionButton(const QString& tag, QWidget* parent) : QAbstractButton(parent)
{
    setText(tag);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Derived from the widget's current font at each call, so measuring and painting use the same one.
QFont SuggestionButton::captionFont() const { return textFont(TextStyle::caption, font()); }

QSize SuggestionButton::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    // Adds 8 at each side and 4 above and below, the same margins as CapsuleChip. A text 40 wide
    // and 14 high gives a button of 56 by 22.
    return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
}

void SuggestionButton::paintEvent(QPaintEvent*)
{
    QColor background = palette().color(QPalette::WindowText);
    // The tint doubles while the button is held down, which is the only sign of a press.
    background.setAlphaF(isDown() ? 0.16 : 0.08);
    // paintCapsule opens and closes its own painter, so it must run before the one below is
    // created: a widget takes one active painter at a time.
    paintCapsule(this, background);
    QPainter painter(this);
    painter.setFont(captionFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SuggestionRow::SuggestionRow(std::function<void(const QString& tag)> onChoose, QWidget* parent)
    : QWidget(parent), onChoose_(std::move(onChoose))
{
    setObjectName(QStringLiteral("suggestions"));
    new FlowLayout(4, this);
    hide();
}

void SuggestionRow::setSuggestions(const QList<QString>& suggestions)
{
    // Comes before the comparison so that visibility is set even when the list is unchanged, as
    // when an empty list is given first.
    setVisible(!suggestions.isEmpty());
    if (suggestions == suggestions_)
        return;
    suggestions_ = suggestions;
    // The old buttons leave the layout before new ones are added, so the layout's order stays that
    // of suggestions_.
    clearFlow(layout());
    for (const QString& tag : suggestions_) {
        auto* button = new SuggestionButton(tag, this);
        // Captures a copy of the tag, since a reference into suggestions_ would dangle once the
        // list is replaced. onChoose_ is called unchecked and must not be empty.
        connect(button, &QAbstractButton::clicked, this, [this, tag] { onChoose_(tag); });
        layout()->addWidget(button);
    }
}

QList<SuggestionButton*> SuggestionRow::buttons() const
{
    QList<SuggestionButton*> out;
    // setSuggestions puts only SuggestionButtons into the layout; the cast would give null for
    // anything else.
    for (int i = 0; i < layout()->count(); ++i)
        out.append(qobject_cast<SuggestionButton*>(layout()->itemAt(i)->widget()));
    return out;
}
