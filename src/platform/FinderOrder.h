#pragma once

#include <QByteArray>
#include <QCollatorSortKey>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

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
// The positions 0..count-1 of names in this order, equal names in their given order. Keys are
// made once per name (plain ones without the collator): collating at every comparison was most
// of the time of sorting a large folder.
std::vector<size_t> finderOrder(size_t count, const std::function<const QString&(size_t)>& nameAt);
