#pragma once

#include <QList>
#include <QString>

#include <optional>

// The panes of the settings window, in sidebar order. The raw value is the pane's title.
enum class SettingsTab { general, conversion, templates, updates };

QString toString(SettingsTab tab);
std::optional<SettingsTab> settingsTabFromString(const QString& raw);
QString symbolName(SettingsTab tab);
QList<SettingsTab> allSettingsTabs();
