/*
 * Turns a destination into a folder path: a plain folder returns its own location, the others
 * start from the root.
 */
#include "library/export/ExportDestination.h"

#include <QDir>

namespace {

QString twoDigits(int number)
{
    // Two is a minimum width: 7 gives "07" and 123 stays "123".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString child(const QString& root, const QString& name)
{
    return QDir::cleanPath(root + QLatin1Char('/') + name);
}

} // namespace

QString ExportDestination::resolve(const QString& root) const
{
    switch (kind) {
    case Kind::folder:
        return location;
    case Kind::project:
        return child(root, QStringLiteral("Project") + twoDigits(number));
    case Kind::squidBank:
        return child(root, QStringLiteral("ALM022/Bank") + twoDigits(number));
    case Kind::globalWavs:
        return child(root, QStringLiteral("Wavs"));
    case Kind::morphageneRoot:
        break;
    }
    return root;
}
