/*
 * Turns the path of an existing folder into UTF-8 bytes and back, checking the disk in both
 * directions.
 */
#include "platform/SecurityScopedBookmark.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir();
}

void fail(QString* error, const QString& description)
{
    if (error)
        *error = description;
}

} // namespace

namespace SecurityScopedBookmark {

std::optional<QByteArray> create(const QString& location, QString* error)
{
    if (location.isEmpty() || !isFolder(location)) {
        fail(error, QStringLiteral("There is no folder at \"%1\".").arg(location));
        return std::nullopt;
    }
    // cleanPath works on the text alone: "/a/b/../c/" is kept as "/a/c".
    return QDir::cleanPath(location).toUtf8();
}

std::optional<Resolution> resolve(const QByteArray& bytes, QString* error)
{
    const QString path = QString::fromUtf8(bytes);
    // Tested before the disk is asked, so that malformed bytes and a folder that is gone give
    // different messages.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        fail(error, QStringLiteral("The bookmark data is not valid."));
        return std::nullopt;
    }
    if (!isFolder(path)) {
        fail(error, QStringLiteral("There is no folder at \"%1\".").arg(path));
        return std::nullopt;
    }
    return Resolution{QDir::cleanPath(path), false};
}

}
