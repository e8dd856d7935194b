#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What the program knows about its own release: the information dictionary built into it.
namespace ApplicationInfo {

inline constexpr const char* kShortVersionKey = "ShortVersion";
inline constexpr const char* kBuildVersionKey = "BuildVersion";

// The release version and build number fixed when the program was built.
std::optional<QVariantMap> infoDictionary();

// "1.4.2 (57)"; a missing or non-text value reads "Unknown", a missing dictionary too.
QString versionText(const std::optional<QVariantMap>& info);

} // namespace ApplicationInfo
