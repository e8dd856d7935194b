#pragma once

#include "views/browser/BrowserRow.h"

#include <QFont>
#include <QHash>
#include <QList>

#include <array>
#include <optional>

// The room the widest sample row of a list takes for its name and extension badge, counted
// from the indent of a row at the top level: the list's columns give way for it in every row
// alike, so that they stay lined up down the list. Measuring every name of a large list at
// each change of its rows would take about a second; the names are estimated from their
// characters' advances, and only the few widest by that estimate are measured.
class ListNameWidth {
public:
    // The rows or the font changed.
    void invalidate() { widest_.reset(); }
    // 0 for a list without samples.
    int widest(const QList<BrowserRow>& rows, const QFont& font);

private:
    int estimate(QStringView name);

    std::optional<QFont> font_; // the one the advances below are of
    std::array<int, 256> latin1_{};
    QHash<char32_t, int> others_;
    std::optional<int> widest_;
};
