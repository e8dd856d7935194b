/*
 * Gives typed access to the user defaults and turns a key into words for messages. Reads and
 * writes go straight to the shared store, with no copy kept here; the Setting's type selects the
 * overload and with it the kind of value stored. The wording comes from a table that groups many
 * keys under one phrase.
 */
#include "platform/Preferences.h"

#include "platform/UserDefaults.h"

#include <QHash>

namespace Preferences {

QString nameForUser(const QString& key)
{
    // Built once, on the first call, and only read after that. Several keys share a phrase, so
    // "inspector.notesExpanded" and "mainWindowGeometry" both give "the window's layout".
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> named;
        const QString settings = QStringLiteral("the settings");
        for (const QString& setting :
             {showHiddenFiles.key, autoAnalyze.key, defaultPlaybackMode.key, defaultConvert.key, defaultTruncate.key,
              conversionQuality.key, updaterAutomaticallyChecks.key, updaterAutomaticallyDownloads.key,
              updaterLastCheckDate})
            named.insert(setting, settings);
        const QString window = QStringLiteral("the window's layout");
        for (const QString& place :
             {hideFoldersInFilters.key, inspectorTagsExpanded.key, inspectorDetailsExpanded.key,
              inspectorNotesExpanded.key, sidebarMasterSectionCollapsed.key, sidebarSampleLibraryHeight.key,
              sidebarDividerUserAdjusted.key, expandedPlayerHeight.key, sidebarExpandedLibraryPaths,
              sidebarExpandedFolders, sidebarCollapsedSections, mainWindowGeometry, mainWindowColumns})
            named.insert(place, window);
        const QString libraries = QStringLiteral("the list of libraries");
        for (const QString& part :
             {libraryBookmarks, libraryModuleTypes, masterLibraryPath, sampleLibraryPaths, libraryCustomColors})
            named.insert(part, libraries);
        named.insert(ignoredSamples, QStringLiteral("the list of ignored samples"));
        named.insert(sampleMetadataCache, QStringLiteral("the sample tags, ratings and notes"));
        // Analysis finds them again.
        named.insert(samplePitchIndex, QString());
        named.insert(audioAnalysisCache, QString());
        named.insert(QString(), QStringLiteral("the reset of all data"));
        return named;
    }();
    // A key added to the header but not to the table above ends up with this general phrase,
    // whereas a key listed with an empty text returns that empty text.
    return names.value(key, QStringLiteral("other settings"));
}

bool value(const Setting<bool>& setting)
{
    // The fallback applies only when the store yields no value: a stored false for autoAnalyze
    // stays false although its fallback is true.
    return UserDefaults::standard().boolean(setting.key).value_or(setting.fallback);
}

double value(const Setting<double>& setting)
{
    return UserDefaults::standard().number(setting.key).value_or(setting.fallback);
}

QString value(const Setting<QString>& setting)
{
    return UserDefaults::standard().string(setting.key).value_or(setting.fallback);
}

void setValue(const Setting<bool>& setting, bool value)
{
    // The value is written even when it equals the fallback, so a later change of that fallback
    // does not alter it.
    UserDefaults::standard().setBoolean(setting.key, value);
}

void setValue(const Setting<double>& setting, double value)
{
    UserDefaults::standard().setNumber(setting.key, value);
}

void setValue(const Setting<QString>& setting, const QString& value)
{
    UserDefaults::standard().setString(setting.key, value);
}

} // namespace Preferences
