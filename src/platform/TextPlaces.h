#pragma once

#include "platform/ChunkedList.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// Distinct texts (file paths), each at a place, a number the caller keeps its own records under;
// a removed text's place is handed out again. The texts are held by place, and found by an
// open-addressed table of each text's 32-bit hash and place, 8 B a slot, at most half full: a
// probe reads a text only where the hashes agree, where a hash table of the texts reads a node
// and its key at each step, out of cache for a hundred thousand paths. Callers that look texts
// up in about the order they were added (a library's paths against the indexes saved in path
// order) pass the place after the last one found, which is looked at before the table.
// Not thread-safe; the const members only read, so readers may share one.
class TextPlaces {
public:
    static constexpr quint32 kNoPlace = 0xffffffffu;

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // One past the highest place handed out; places below it are used or free.
    quint32 placeCount() const { return quint32(texts_.size()); }
    bool isUsed(quint32 place) const { return place < placeCount() && used_[place]; }
    // The text at a used place.
    const QString& textAt(quint32 place) const { return texts_.at(place); }
    // Asks memory for where the text at a place is held, ahead of reading it.
    void fetchTextAhead(quint32 place) const { __builtin_prefetch(&texts_.at(place)); }

    // The texts by place, for a reader that keeps them while the table goes on changing (a
    // save): shared in chunks, without the table that finds them, so that the first change after
    // the copy copies a chunk of texts rather than every text and slot.
    struct Texts {
        ChunkedList<QString> byPlace;
        std::vector<bool> used;

        quint32 placeCount() const { return quint32(byPlace.size()); }
        bool isUsed(quint32 place) const { return place < placeCount() && used[place]; }
        const QString& textAt(quint32 place) const { return byPlace.at(place); }
    };
    Texts texts() const { return {texts_, used_}; }

    std::optional<quint32> find(const QString& text) const;
    // Where a caller looking texts up in about the order they were added expects its next one:
    // the place after the last one found, and the last few such places that were not it. Names
    // with numbers are listed in another order than they were added ("hit 2" before "hit 10"),
    // and a place passed over that way is nearly always asked for a little later; the table's
    // memory, out of the cache for a hundred thousand paths, is read only when none is it.
    struct Guesses {
        quint32 next = 0;
        std::array<quint32, 4> passed{kNoPlace, kNoPlace, kNoPlace, kNoPlace};
        quint32 oldest = 0;
    };
    // The same answer as find(); the guesses are looked at first, and kept up to date.
    std::optional<quint32> find(const QString& text, Guesses& guesses) const;
    bool contains(const QString& text) const { return find(text).has_value(); }
    // The hash the table files a text under, for callers that add many texts at once: they read
    // ahead the table's memory for the text a few ahead of the one they add (prefetch), and
    // pass each text's hash to insert.
    static quint32 hashOf(const QString& text);
    void prefetch(quint32 hash) const;
    // The text's place, and whether it was added (at a freed place, or the next new one).
    std::pair<quint32, bool> insert(const QString& text) { return insert(text, hashOf(text)); }
    std::pair<quint32, bool> insert(const QString& text, quint32 hash) { return insert(QString(text), hash); }
    // Takes the text only when it is added.
    std::pair<quint32, bool> insert(QString&& text, quint32 hash);
    // The place the text had; it is free after this.
    std::optional<quint32> remove(const QString& text);
    // Replaces the text at a used place by an equal one: to share the caller's copy.
    void shareText(quint32 place, const QString& equal);
    void reserve(qsizetype count);
    void clear();
    // Whether no copy shares the data (a change then writes in place).
    bool isDetached() const { return texts_.isDetached() && slots_.isDetached(); }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 place = kNoPlace;
    };

    // The slot holding the text, or the empty slot where it would go.
    qsizetype slotOf(const QString& text, quint32 hash) const;
    void rehash(qsizetype slotCount);

    ChunkedList<QString> texts_;
    std::vector<bool> used_;
    QList<Slot> slots_;
    QList<quint32> freePlaces_;
    qsizetype count_ = 0;
};
