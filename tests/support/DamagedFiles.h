#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// For tests of damaged stores: what a file holds, and the copies kept beside a damaged one.
QByteArray fileBytes(const QString& path);
// The paths of "<file>.damaged-…" beside the file, in name order.
QStringList damagedCopies(const QString& file);
