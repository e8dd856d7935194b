/*
 * Converts panes to their titles and symbol names, and titles back to panes. The reverse lookup
 * walks allSettingsTabs and compares titles, so it cannot drift from toString.
 */
#include "views/settings/SettingsTab.h"

QString toString(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::conversion: return QStringLiteral("Conversion");
    case SettingsTab::templates: return QStringLiteral("Templates");
    case SettingsTab::updates: return QStringLiteral("Updates");
    }
    return {};
}

std::optional<SettingsTab> settingsTabFromString(const QString& raw)
{
    for (const SettingsTab tab : allSettingsTabs()) {
        // The match is exact and case-sensitive: "General" is found, "general" is not.
        if (toString(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

QString symbolName(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gear");
    case SettingsTab::conversion: return QStringLiteral("arrow.triangle.2.circlepath");
    case SettingsTab::templates: return QStringLiteral("square.grid.2x2");
    case SettingsTab::updates: return QStringLiteral("arrow.triangle.2.circlepath.circle");
    }
    return {};
}

QList<SettingsTab> allSettingsTabs()
{
    // The position here is also the sidebar row, so Templates is row 2. A pane left out would get
    // no row and could not be found by its title.
    return {SettingsTab::general, SettingsTab::conversion, SettingsTab::templates, SettingsTab::updates};
}
