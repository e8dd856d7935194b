#pragma once

#include "platform/Printf.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// The lines under a group of a sheet's results: the first few entries, each as its sample's
// name, ": " and what became of it, then how many more there are.
namespace ResultLines {

constexpr qsizetype listedEntries = 3;

template <typename Entry, typename Describe>
QStringList of(const QList<Entry>& entries, Describe describe)
{
    QStringList lines;
    for (qsizetype i = 0; i < std::min(entries.size(), listedEntries); ++i)
        lines << entries[i].sample->name() + QStringLiteral(": ") + describe(entries[i]);
    if (entries.size() > listedEntries)
        lines << QStringLiteral("...and ") + cformat("%lld", static_cast<long long>(entries.size() - listedEntries))
                     + QStringLiteral(" more");
    return lines;
}

} // namespace ResultLines
