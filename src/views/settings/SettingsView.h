#pragma once

#include "views/settings/SettingsTab.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QVBoxLayout;
class Updater;

// The settings window's content: the list of panes beside the selected pane. A pane is made
// afresh each time its tab is chosen, so its view state starts over. The Templates pane belongs
// to the template screen: whoever opens the window hands in how to make it.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(Updater& updater, std::function<QWidget*()> makeTemplatesPane, QWidget* parent = nullptr);

    SettingsTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(SettingsTab tab);
    QWidget* currentPane() const { return pane_; }
    QListWidget* sidebar() const { return sidebar_; }

private:
    void showPane();

    Updater& updater_;
    std::function<QWidget*()> makeTemplatesPane_;
    SettingsTab selectedTab_ = SettingsTab::general;
    QListWidget* sidebar_;
    QVBoxLayout* detail_;
    QWidget* pane_ = nullptr;
};
