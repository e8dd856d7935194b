/*
 * Builds a scrolling column whose last item is a stretch, and puts each new section just ahead of
 * it, with a divider before every section but the first.
 */
#include "views/common/widgets/SettingsPage.h"

#include "views/common/widgets/SettingsSectionHeader.h"

#include <QFrame>
#include <QVBoxLayout>

SettingsPage::SettingsPage(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(24);
    column_->addStretch(1);
    setWidget(content);
}

QVBoxLayout* SettingsPage::addSection(const QString& title, const QString& icon)
{
    return addSection(new SettingsSectionHeader(title, icon));
}

QVBoxLayout* SettingsPage::addSection(QWidget* headerRow)
{
    // The stretch stays last so that the sections keep to the top.
    const int at = column_->count() - 1;
    int offset = 0;
    // With two sections the column holds section, divider, section, stretch, so count is 4 and at
    // is 3. The third section's divider goes in at 3 and the section at 4, which leaves the
    // stretch last.
    if (sections_++ > 0) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        column_->insertWidget(at, divider);
        offset = 1;
    }
    auto* section = new QVBoxLayout;
    section->setSpacing(12);
    section->addWidget(headerRow);
    column_->insertLayout(at + offset, section);
    return section;
}
