#include "views/browser/rows/ListNameWidth.h"

#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/RowLayout.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// An estimate is off by a few points (kerning, marks): the widest few by it hold the widest.
constexpr size_t measured = 8;

} // namespace

int ListNameWidth::estimate(QStringView name)
{
    const QFontMetrics metrics(*font_);
    int width = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (unit < latin1_.size()) {
            width += latin1_[unit];
            continue;
        }
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(unit, name[i + 1].unicode()) : unit;
        auto known = others_.constFind(point);
        if (known == others_.constEnd())
            known = others_.insert(point, metrics.horizontalAdvance(name.mid(i, pair ? 2 : 1).toString()));
        width += *known;
        if (pair)
            ++i;
    }
    return width;
}

int ListNameWidth::widest(const QList<BrowserRow>& rows, const QFont& font)
{
    if (font_ != font) {
        font_ = font;
        const QFontMetrics metrics(font);
        for (size_t unit = 0; unit < latin1_.size(); ++unit)
            latin1_[unit] = metrics.horizontalAdvance(QChar(char16_t(unit)));
        others_.clear();
        widest_.reset();
    }
    if (widest_)
        return *widest_;

    // The badge of each extension, measured once: a list holds a handful of them.
    std::vector<std::pair<const QString*, int>> badges;
    const auto badgeNeed = [&](const QString& extension) {
        for (const auto& [known, need] : badges)
            if (known == &extension)
                return need;
        badges.emplace_back(&extension, BrowserRowDelegate::sampleBadgeNeed(font, extension));
        return badges.back().second;
    };
    // The widest rows by estimate, the narrowest of them first.
    std::vector<std::pair<int, int>> widestRows; // estimate, row
    widestRows.reserve(measured + 1);
    const auto byEstimate = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (int row = 0; row < rows.size(); ++row) {
        const SamplePtr& sample = rows[row].sample();
        if (!sample)
            continue;
        const int guess = rows[row].depth * RowLayout::indentStep + estimate(sample->name())
                          + badgeNeed(sample->fileExtension());
        if (widestRows.size() == measured && guess <= widestRows.front().first)
            continue;
        widestRows.emplace_back(guess, row);
        std::push_heap(widestRows.begin(), widestRows.end(), byEstimate);
        if (widestRows.size() > measured) {
            std::pop_heap(widestRows.begin(), widestRows.end(), byEstimate);
            widestRows.pop_back();
        }
    }
    int widest = 0;
    for (const auto& [guess, row] : widestRows) {
        widest = std::max(widest, rows[row].depth * RowLayout::indentStep
                                      + BrowserRowDelegate::sampleNameNeed(font, *rows[row].sample()));
    }
    widest_ = widest;
    return widest;
}
