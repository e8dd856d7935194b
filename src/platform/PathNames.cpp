#include "platform/PathNames.h"

#include <QDir>

namespace PathNames {

namespace {

qsizetype extensionDot(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

} // namespace

QStringView fileName(QStringView path) { return path.sliced(path.lastIndexOf(u'/') + 1); }

QStringView extension(QStringView path)
{
    const QStringView name = fileName(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QStringView() : name.sliced(dot + 1);
}

QStringView baseName(QStringView path)
{
    const QStringView name = fileName(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.first(dot);
}

QString parent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString cleanName(const QString& path) { return fileName(QDir::cleanPath(path)).toString(); }
QString cleanParent(const QString& path) { return parent(QDir::cleanPath(path)); }

} // namespace PathNames
