/*
 * Finds the widest name need in a list over several calls. Each call takes the next slice, guesses
 * every sample row's width from cached character and badge widths, and keeps the largest guesses
 * with their row numbers in a small heap. When the last row has been passed, only those rows are
 * measured exactly and the result replaces the old one. Position and heap carry over between
 * calls, so the list must stay the same until invalidate() is called.
 */
#include "views/browser/rows/ListNameWidth.h"

#include "platform/FetchAhead.h"
#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/RowLayout.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// An estimate is off by a few points (kerning, marks): the widest few by it hold the widest.
constexpr size_t measured = 8;
constexpr qsizetype fetchAhead = 8;

} // namespace

void ListNameWidth::invalidate()
{
    // The caches and widest_ stay: the advances depend on the font alone, and the old result
    // serves until the new pass ends.
    next_ = 0;
    whole_ = false;
    widestRows_.clear();
}

int ListNameWidth::estimate(QStringView name)
{
    int width = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (unit < latin1_.size()) {
            width += latin1_[unit];
            continue;
        }
        // A character beyond the 16-bit range takes two units and is looked up as one; a lone
        // surrogate is looked up by its own value.
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(unit, name[i + 1].unicode()) : unit;
        auto known = others_.constFind(point);
        if (known == others_.constEnd())
            known = others_.insert(point, QFontMetrics(*font_).horizontalAdvance(name.mid(i, pair ? 2 : 1).toString()));
        width += *known;
        if (pair)
            ++i;
    }
    return width;
}

int ListNameWidth::badgeNeed(const QString& extension)
{
    // Extensions are told apart by address, not by text, so the string behind each kept pointer
    // has to stay where it is.
    for (const auto& [known, need] : badges_)
        if (known == &extension)
            return need;
    badges_.emplace_back(&extension, BrowserRowDelegate::sampleBadgeNeed(*font_, extension));
    return badges_.back().second;
}

bool ListNameWidth::measure(const QList<BrowserRow>& list, const QFont& font, qsizetype rows)
{
    if (font_ != font) {
        font_ = font;
        const QFontMetrics metrics(font);
        for (size_t unit = 0; unit < latin1_.size(); ++unit)
            latin1_[unit] = metrics.horizontalAdvance(QChar(char16_t(unit)));
        others_.clear();
        badges_.clear();
        invalidate();
    }
    if (whole_)
        return true;

    // A row's node, its sample and the sample's name lie scattered over the heap: each is asked
    // for some rows ahead, so that the reads of many rows wait on memory together.
    const qsizetype end = std::min(list.size(), next_ + rows);
    // The reversed comparison puts the smallest estimate at the front of the heap, the one to drop
    // first.
    const auto narrowestFirst = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (qsizetype row = next_; row < end; ++row) {
        // Each fetch relies on the one before: 24 rows ahead the node, 16 ahead the name object
        // its sample holds, 8 ahead the name's text.
        if (row + 3 * fetchAhead < end) {
            const BrowserRow& ahead = list[row + 3 * fetchAhead];
            __builtin_prefetch(ahead.node ? static_cast<const void*>(ahead.node->get()) : ahead.flatSample->get());
        }
        if (row + 2 * fetchAhead < end)
            if (const Sample* ahead = list[row + 2 * fetchAhead].sample().get())
                __builtin_prefetch(&ahead->name());
        if (row + fetchAhead < end)
            if (const Sample* ahead = list[row + fetchAhead].sample().get())
                FetchAhead::text(ahead->name());
        const Sample* sample = list[row].sample().get();
        if (!sample)
            continue;
        const int guess = list[row].depth * RowLayout::indentStep + estimate(sample->name())
                          + badgeNeed(sample->fileExtension());
        // With eight rows kept and 120 the smallest, a guess of 120 is skipped, while 121 goes in
        // and pushes 120 out.
        if (widestRows_.size() == measured && guess <= widestRows_.front().first)
            continue;
        widestRows_.emplace_back(guess, int(row));
        std::push_heap(widestRows_.begin(), widestRows_.end(), narrowestFirst);
        if (widestRows_.size() > measured) {
            std::pop_heap(widestRows_.begin(), widestRows_.end(), narrowestFirst);
            widestRows_.pop_back();
        }
    }
    next_ = end;
    // An empty list passes here at once and ends with a width of 0.
    if (next_ < list.size())
        return false;

    widest_ = 0;
    for (const auto& [guess, row] : widestRows_) {
        widest_ = std::max(widest_, list[row].depth * RowLayout::indentStep
                                        + BrowserRowDelegate::sampleNameNeed(font, *list[row].sample()));
    }
    whole_ = true;
    return true;
}
