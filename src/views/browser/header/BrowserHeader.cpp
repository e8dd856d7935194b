/*
 * Stacks the filter bar over a thin divider and puts a validation banner above both while the
 * browser state asks for one. Each headerChanged signal makes the banner anew from the library's
 * current validation, and each resize passes the header's height to the browser's insets.
 */
#include "views/browser/header/BrowserHeader.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/header/LibraryValidationBanner.h"

#include <QPainter>
#include <QVBoxLayout>

BrowserHeader::BrowserHeader(SampleBrowserState& browser, QWidget* parent) : QWidget(parent), browser_(browser)
{
    setObjectName(QStringLiteral("browserHeader"));
    filterBar_ = new FilterBar(browser_, this);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, BrowserStyle::withAlpha(BrowserStyle::primary(), 0.12));
    divider->setPalette(line);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filterBar_);
    column->addWidget(divider);
    connect(&browser_, &SampleBrowserState::headerChanged, this, &BrowserHeader::followValidation);
    // The signal reports only later changes, so the state at construction is picked up here.
    followValidation();
}

LibraryValidationBanner* BrowserHeader::banner() const
{
    return banner_.data();
}

void BrowserHeader::followValidation()
{
    const bool shows = browser_.showsBanner();
    if (!shows) {
        if (banner_)
            delete banner_.data(); // comes back collapsed
        updateGeometry();
        return;
    }
    // Read before the old banner is deleted, so that an open banner stays open when it is
    // replaced.
    const bool expanded = banner_ && banner_->isExpanded();
    delete banner_.data();
    banner_ = new LibraryValidationBanner(*browser_.library()->structureValidation(), this);
    banner_->setExpanded(expanded);
    // Index 0 places it above the filter bar; the cast relies on the constructor having installed
    // a QVBoxLayout. Deleting the old banner already took it out of the layout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, banner_);
    // The list's top inset follows the header's new height.
    connect(banner_, &LibraryValidationBanner::expandedChanged, this, &QWidget::updateGeometry);
    updateGeometry();
}

void BrowserHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    browser_.insets().setHeaderHeight(height());
}

void BrowserHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}
