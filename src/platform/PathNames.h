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

} // namespace PathNames
