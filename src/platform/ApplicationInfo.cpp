/*
 * Packs the built-in version strings into a map and formats such a map as text.
 */
#include "platform/ApplicationInfo.h"

namespace ApplicationInfo {

std::optional<QVariantMap> infoDictionary()
{
    // Both macros must expand to string literals, as QStringLiteral requires.
    return QVariantMap{
        {QLatin1String(kShortVersionKey), QStringLiteral(CW_VERSION)},
        {QLatin1String(kBuildVersionKey), QStringLiteral(CW_BUILD)},
    };
}

QString versionText(const std::optional<QVariantMap>& info)
{
    const auto text = [&](const char* key) {
        if (info) {
            const QVariant value = info->value(QLatin1String(key));
            // Numbers are not converted: an int 57 as the build gives "1.4.2 (Unknown)".
            if (value.typeId() == QMetaType::QString)
                return value.toString();
        }
        return QStringLiteral("Unknown");
    };
    return text(kShortVersionKey) + QStringLiteral(" (") + text(kBuildVersionKey) + QLatin1Char(')');
}

} // namespace ApplicationInfo
