#pragma once

#include <QString>

// Where the application keeps its own files.
namespace AppPaths {

// The user's application-support folder (the first writable generic data location).
QString applicationSupport();
// Folder named after the bundle identifier: the analysis and waveform caches live here.
QString bundleSupport();
// Folder "Cratewright": the custom templates live here.
QString appSupport();

inline constexpr const char* kBundleIdentifier = "com.cratewright";
inline constexpr const char* kAppFolderName = "Cratewright";

// Tests point the application-support folder at a temporary location; empty restores it.
void setApplicationSupportOverride(const QString& path);

} // namespace AppPaths
