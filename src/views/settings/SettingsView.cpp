/*
 * Keeps a sidebar of tabs and one live pane in step. A row change goes to setSelectedTab, which
 * records the tab, aligns the sidebar and has showPane replace the old pane with a new one.
 * Callers selecting a tab from code take the same path, so selectedTab_, the current row and the
 * pane stay matched.
 */
#include "views/settings/SettingsView.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/settings/ConversionSettingsView.h"
#include "views/settings/GeneralSettingsView.h"
#include "views/settings/UpdatesSettingsView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(Updater& updater, std::function<QWidget*()> makeTemplatesPane, QWidget* parent)
    : QWidget(parent), updater_(updater), makeTemplatesPane_(std::move(makeTemplatesPane))
{
    setObjectName(QStringLiteral("settingsView"));
    setWindowTitle(QStringLiteral("Settings"));
    resize(708, 508);

    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(8, 8, 0, 0);
    split->setSpacing(0);

    auto* sidebarColumn = new QWidget;
    sidebarColumn->setMinimumWidth(180);
    sidebarColumn->setMaximumWidth(220);
    sidebarColumn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 8, 0, 0);
    sidebarLayout->setSpacing(0);
    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(16, 16));
    // Each item adds itself to the list through its parent argument, so rows follow the order of
    // allSettingsTabs.
    for (const SettingsTab tab : allSettingsTabs())
        new QListWidgetItem(SymbolIcons::icon(symbolName(tab)), toString(tab), sidebar_);
    sidebarLayout->addWidget(sidebar_);
    split->addWidget(sidebarColumn, 0);
    sidebarColumn->resize(200, sidebarColumn->height());

    auto* detailHost = new QWidget;
    detail_ = new QVBoxLayout(detailHost);
    detail_->setContentsMargins(0, 0, 0, 0);
    split->addWidget(detailHost, 1);

    // The window has no button of its own to close it; the desktop's keys do.
    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("closeSettings"));
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // Adds the platform's own close keys, skipping those already listed, such as Ctrl+W.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key))
            keys.append(key);
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    // Selected before the signal is connected, so this does not build a pane; the showPane call at
    // the end makes the first one.
    sidebar_->setCurrentRow(0);
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item.
        if (row >= 0 && row < allSettingsTabs().size())
            setSelectedTab(allSettingsTabs().at(row));
    });
    showPane();
}

void SettingsView::setSelectedTab(SettingsTab tab)
{
    if (tab == selectedTab_ && pane_)
        return;
    // Must precede setCurrentRow, whose signal calls back into this method. With the tab already
    // recorded, the nested call returns early; otherwise the pane would be built twice.
    selectedTab_ = tab;
    sidebar_->setCurrentRow(allSettingsTabs().indexOf(tab));
    showPane();
}

void SettingsView::showPane()
{
    if (pane_) {
        detail_->removeWidget(pane_);
        pane_->hide();
        // Deletion waits for the event loop because the old pane may still be handling an event;
        // hiding it covers the time until then.
        pane_->deleteLater();
    }
    switch (selectedTab_) {
    case SettingsTab::general: pane_ = new GeneralSettingsView; break;
    case SettingsTab::conversion: pane_ = new ConversionSettingsView; break;
    // Has to return a new widget on each call, since the previous one is deleted when its tab is
    // left.
    case SettingsTab::templates: pane_ = makeTemplatesPane_(); break;
    case SettingsTab::updates: pane_ = new UpdatesSettingsView(updater_); break;
    }
    detail_->addWidget(pane_);
}
