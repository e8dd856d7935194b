/*
 * Splits a path at its last slash and a name at its last dot, working on the text alone. The view
 * functions return slices of the caller's string, which must outlive them. The rest builds and
 * recognises paths too long for the system to open, and tests whether a raw name survives
 * decoding.
 */
#include "platform/PathNames.h"

#include <QDir>

namespace PathNames {

namespace {

// Zero-width spaces, 3 bytes each in UTF-8: past PATH_MAX (4096 bytes) on its own.
const QString& unreachableFolder()
{
    static const QString folder(1366, QChar(0x200B));
    return folder;
}

qsizetype extensionDot(QStringView name)
{
    // "kick.wav" gives 4; ".hidden" (dot at 0) and "kick." (dot at the end) give -1.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

} // namespace

// Without a slash, lastIndexOf gives -1, so the slice starts at 0.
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

QString unreachablePath(const QString& folder, const QString& spelt)
{
    return folder + u'/' + unreachableFolder() + u'/' + spelt;
}

bool isUnreachable(QStringView path)
{
    // The search for one character spares ordinary paths the long comparison.
    return path.contains(QChar(0x200B)) && path.contains(unreachableFolder());
}

bool isSpellable(const char* name)
{
    // Plain ASCII is valid UTF-8, so such names skip the conversions.
    const char* c = name;
    while (*c && static_cast<unsigned char>(*c) < 0x80)
        ++c;
    if (!*c)
        return true;
    // Valid UTF-8, and only that, comes back from a round trip byte for byte.
    const QByteArray bytes(name);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace PathNames
