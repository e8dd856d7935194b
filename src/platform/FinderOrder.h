#pragma once

#include <QCollatorSortKey>
#include <QString>

// The order a file browser shows names in: letters without regard to case, runs of digits
// compared as numbers ("Take 9" before "Take 10"). Safe on any thread.
int finderCompare(const QString& a, const QString& b);
inline bool finderLess(const QString& a, const QString& b) { return finderCompare(a, b) < 0; }
// The same order as a key made once per name: sorting many names then compares short keys
// instead of collating both texts at every comparison.
QCollatorSortKey finderSortKey(const QString& name);
