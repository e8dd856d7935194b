#pragma once

#include <QString>

// Every key the program keeps in the user defaults, in one place. The names are stored in
// users' settings files: renaming one loses what users chose. A Setting carries the type of
// its value and what it reads while unset; a bare key names a record kept whole (JSON, lists).
namespace Preferences {

template <typename T>
struct Setting {
    QString key;
    T fallback;
};

// The settings window.
inline const Setting<bool> showHiddenFiles{QStringLiteral("showHiddenFiles"), false};
inline const Setting<bool> autoAnalyze{QStringLiteral("autoAnalyze"), true};
inline const Setting<QString> defaultPlaybackMode{QStringLiteral("defaultPlaybackMode"), QStringLiteral("Loop")};
inline const Setting<bool> defaultConvert{QStringLiteral("defaultConvert"), true};
inline const Setting<bool> defaultTruncate{QStringLiteral("defaultTruncate"), true};
inline const Setting<QString> conversionQuality{QStringLiteral("conversionQuality"), QStringLiteral("Fast")};
inline const Setting<bool> updaterAutomaticallyChecks{QStringLiteral("UpdaterAutomaticallyChecks"), false};
inline const Setting<bool> updaterAutomaticallyDownloads{QStringLiteral("UpdaterAutomaticallyDownloads"), false};
// Seconds since the reference date; absent before the first check.
inline const QString updaterLastCheckDate = QStringLiteral("UpdaterLastCheckDate");

// What the window remembers.
inline const Setting<bool> hideFoldersInFilters{QStringLiteral("hideFoldersInFilters"), false};
inline const Setting<bool> inspectorTagsExpanded{QStringLiteral("inspector.tagsExpanded"), true};
inline const Setting<bool> inspectorDetailsExpanded{QStringLiteral("inspector.detailsExpanded"), true};
inline const Setting<bool> inspectorNotesExpanded{QStringLiteral("inspector.notesExpanded"), true};
inline const Setting<bool> sidebarMasterSectionCollapsed{QStringLiteral("sidebarMasterSectionCollapsed"), false};
inline const Setting<double> sidebarSampleLibraryHeight{QStringLiteral("sidebarSampleLibraryHeight"), 200};
inline const Setting<bool> sidebarDividerUserAdjusted{QStringLiteral("sidebarDividerUserAdjusted"), false};
inline const Setting<double> expandedPlayerHeight{QStringLiteral("expandedPlayerHeight"), 280};
inline const QString sidebarExpandedLibraryPaths = QStringLiteral("sidebarExpandedLibraryPaths");
inline const QString sidebarExpandedFolders = QStringLiteral("sidebarExpandedFolders");
inline const QString sidebarCollapsedSections = QStringLiteral("sidebarCollapsedSections");
// Where the last main window to close stood and how its columns were divided (Qt's own
// encodings, which keep a maximised window maximised and bring a window back onto a screen).
inline const QString mainWindowGeometry = QStringLiteral("mainWindowGeometry");
inline const QString mainWindowColumns = QStringLiteral("mainWindowColumns");

// The libraries and what is known of their samples.
inline const QString libraryBookmarks = QStringLiteral("LibraryBookmarks");
inline const QString libraryModuleTypes = QStringLiteral("LibraryModuleTypes");
inline const QString masterLibraryPath = QStringLiteral("MasterLibraryPath");
inline const QString sampleLibraryPaths = QStringLiteral("SampleLibraryPaths");
inline const QString ignoredSamples = QStringLiteral("IgnoredSamples");
inline const QString libraryCustomColors = QStringLiteral("LibraryCustomColors");
inline const QString sampleMetadataCache = QStringLiteral("SampleMetadataCache");
inline const QString samplePitchIndex = QStringLiteral("SamplePitchIndex");
// Where the analysis cache was kept before it had a file of its own; read once to move it.
inline const QString audioAnalysisCache = QStringLiteral("AudioAnalysisCache");

// What the user calls the value kept under a key ("the list of libraries"), as messages name it;
// empty for a value the program makes again by itself (the detected pitches), and for the
// removal of every key (an empty key), what that removal was.
QString nameForUser(const QString& key);

// The stored value in the process's user defaults, or the setting's fallback.
bool value(const Setting<bool>& setting);
double value(const Setting<double>& setting);
QString value(const Setting<QString>& setting);
void setValue(const Setting<bool>& setting, bool value);
void setValue(const Setting<double>& setting, double value);
void setValue(const Setting<QString>& setting, const QString& value);

} // namespace Preferences
