#pragma once

#include <QByteArray>
#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

// The order a file browser shows names in: letters without regard to case, runs of digits
// compared as numbers ("Take 9" before "Take 10"). Safe on any thread.
int finderCompare(const QString& a, const QString& b);
inline bool finderLess(const QString& a, const QString& b) { return finderCompare(a, b) < 0; }
// The same order as a key made once per name: sorting many names then compares short keys
// instead of collating both texts at every comparison.
QCollatorSortKey finderSortKey(const QString& name);
// The same order again, for names of printable ASCII characters only (nearly every sample's),
// made without the collator at a small part of its cost: appends the name's key to `keys` and
// returns true, or returns false and appends nothing for any other name. Such keys compare
// bytewise, a key before every longer key it begins, and only with keys of this form.
bool appendFinderPlainKey(QStringView name, QByteArray& keys);
