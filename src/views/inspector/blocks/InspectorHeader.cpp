/*
 * Lays out an icon beside a title with a subtitle under it. The child widgets hold the texts, the
 * icon name and the colour themselves, so the setters write straight to them and the getters read
 * back from them, with no second copy to keep in step.
 */
#include "views/inspector/blocks/InspectorHeader.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/LineLimitedLabel.h"
#include "views/inspector/blocks/MeasuredLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

InspectorHeader::InspectorHeader(const QString& icon, const QColor& iconColor, const QString& title,
                                 const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    icon_ = new IconView(icon, this);
    icon_->setColor(iconColor);
    // The icon is as tall as a line in the title style, larger text than the headline style the
    // title itself uses. It is measured once, here, so a later font change does not resize it.
    const int iconSide = QFontMetrics(textFont(TextStyle::title, font())).height();
    icon_->setFixedSize(iconSide, iconSide);

    title_ = new LineLimitedLabel(2, this);
    title_->setObjectName(QStringLiteral("inspectorTitle"));
    setTextStyle(title_, TextStyle::headline);
    title_->setText(title);

    subtitle_ = new MeasuredLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("inspectorSubtitle"));
    setTextStyle(subtitle_, TextStyle::subheadline);
    setTextColor(subtitle_, secondaryColor());

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    // The stretch gives the texts all the width the icon leaves.
    row->addLayout(texts, 1);
}

void InspectorHeader::setIcon(const QString& icon, const QColor& color)
{
    icon_->setName(icon);
    icon_->setColor(color);
}

void InspectorHeader::setTitle(const QString& title) { title_->setText(title); }

void InspectorHeader::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

QString InspectorHeader::icon() const { return icon_->name(); }
QColor InspectorHeader::iconColor() const { return icon_->color(); }
QString InspectorHeader::title() const { return title_->text(); }
QString InspectorHeader::subtitle() const { return subtitle_->text(); }
