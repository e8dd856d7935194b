#pragma once

#include "views/browser/BrowserRow.h"

#include <QFont>
#include <QHash>
#include <QList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The room the widest sample row of a list takes for its name and extension badge, counted
// from the indent of a row at the top level: the list's columns give way for it in every row
// alike, so that they stay lined up down the list. Measuring every name of a large list would
// take about a second; the names are estimated from their characters' advances, and only the
// few widest by that estimate are measured. Even so a list of a hundred thousand rows takes
// some milliseconds: it is gone through a slice at a time, and what the last whole pass found
// holds meanwhile.
class ListNameWidth {
public:
    // The rows changed: they are gone through again from the first.
    void invalidate();
    // Goes through at most `rows` more of the list; whether the pass is whole. Another font
    // starts it again.
    bool measure(const QList<BrowserRow>& list, const QFont& font, qsizetype rows);
    // What the last whole pass found; 0 before one, and for a list without samples.
    int widest() const { return widest_; }

private:
    int estimate(QStringView name);
    int badgeNeed(const QString& extension);

    std::optional<QFont> font_; // the one the advances below are of
    std::array<int, 256> latin1_{};
    QHash<char32_t, int> others_;
    std::vector<std::pair<const QString*, int>> badges_; // by interned extension
    // The pass under way: where it is, and the widest rows by estimate so far, the narrowest
    // first.
    qsizetype next_ = 0;
    bool whole_ = false;
    std::vector<std::pair<int, int>> widestRows_; // estimate, row
    int widest_ = 0;
};
