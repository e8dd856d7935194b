#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a file holds, and the copies kept beside a damaged one.
QByteArray fileContents(const QString& path);
// The paths of "<file>.damaged-…" beside the file, in name order.
QStringList damagedCopies(const QString& file);
