#pragma once

#include <QString>
#include <QStringView>

// The parts of a path written with "/" as it stands, without asking the disk or cleaning it.
namespace PathNames {

// What follows the last "/": the whole path when it has none.
QStringView fileName(QStringView path);
// The part of the last component after its last dot; none for a leading dot (a hidden name)
// or a trailing one.
QStringView extension(QStringView path);
// The name without that extension and its dot.
QStringView baseName(QStringView path);
// What precedes the last "/": "/" for an item at the root, empty when there is no "/".
QString parent(const QString& path);

// The same of a path from outside, once "//", "." and ".." are taken out of it.
QString cleanName(const QString& path);
QString cleanParent(const QString& path);

// A file whose name is not valid UTF-8 has no path here that reaches it: Qt spells the name's
// bytes with U+FFFD, which is another name, maybe that of a file beside it. Such a file is listed
// under a path through a folder of invisible characters longer than any path may be, so that
// every call on it fails (ENAMETOOLONG), in Qt and in our own code alike, instead of reaching
// another file; its own name, spelt as well as it can be, stays last.
QString unreachablePath(const QString& folder, const QString& spelt);
bool isUnreachable(QStringView path);
// Whether a name read from the disk is valid UTF-8, and so has a path here.
bool isSpellable(const char* name);

} // namespace PathNames
