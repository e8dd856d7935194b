/*
 * Lays out an icon and a title in one row and reads both back from those child widgets, so neither
 * string is stored a second time.
 */
#include "views/common/widgets/SettingsSectionHeader.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsSectionHeader::SettingsSectionHeader(const QString& title, const QString& icon,
                                             QWidget* parent)
    : QWidget(parent), iconView_(new IconView(icon, this)), titleLabel_(new QLabel(title, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(8);
    iconView_->setColor(secondaryColor());
    iconView_->setFixedSize(24, 20);
    QFont font = SettingsStyle::title3Font(titleLabel_->font());
    // Set after title3Font so that this weight holds whatever weight that call returns.
    font.setWeight(QFont::DemiBold);
    titleLabel_->setFont(font);
    row->addWidget(iconView_, 0, Qt::AlignVCenter);
    row->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the icon and title stay together at the left.
    row->addStretch(1);
}

QString SettingsSectionHeader::title() const { return titleLabel_->text(); }

QString SettingsSectionHeader::icon() const { return iconView_->name(); }
