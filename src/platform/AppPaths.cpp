/*
 * Derives the application's folders from one base path, computed afresh on each call, so a new
 * override affects later calls but not strings already returned. Nothing here creates a folder.
 */
#include "platform/AppPaths.h"

#include <QStandardPaths>

#include <mutex>

namespace {
std::mutex overrideMutex;
QString overridePath;
} // namespace

namespace AppPaths {

QString applicationSupport()
{
    {
        // Guards overridePath against a concurrent change; the block frees the lock before Qt is
        // asked.
        std::lock_guard lock(overrideMutex);
        if (!overridePath.isEmpty())
            return overridePath;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString bundleSupport()
{
    return applicationSupport() + QLatin1Char('/') + QLatin1String(kBundleIdentifier);
}

QString appSupport()
{
    return applicationSupport() + QLatin1Char('/') + QLatin1String(kAppFolderName);
}

void setApplicationSupportOverride(const QString& path)
{
    std::lock_guard lock(overrideMutex);
    overridePath = path;
}

} // namespace AppPaths
