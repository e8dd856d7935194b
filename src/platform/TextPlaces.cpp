/*
 * Numbers distinct texts and finds each number again through a table probed slot by slot from the
 * text's hash. An insert files hash and place in the table and the text in a list indexed by
 * place; a removal closes the gap in the table but leaves one in the list, which a later insert
 * fills. Both halves must change together, and a grown table is refilled from the stored hashes
 * alone.
 */
#include "platform/TextPlaces.h"

#include <QHash>

#include <algorithm>

quint32 TextPlaces::hashOf(const QString& text)
{
    // QHash's own seed: a seed of 0 takes a slower hash of long texts.
    const size_t hash = qHash(QStringView(text), QHashSeed::globalSeed());
    // Folds the upper half in so that all 64 bits count. The seed belongs to the process, so a
    // hash means nothing in another run.
    return quint32(hash ^ (quint64(hash) >> 32));
}

// The table must not be empty: callers return early at a count of 0 or grow it first. Its size is
// a power of two, so the mask wraps the index, and the empty slots left by half filling end the
// loop.
qsizetype TextPlaces::slotOf(const QString& text, quint32 hash) const
{
    const qsizetype mask = slots_.size() - 1;
    for (qsizetype i = qsizetype(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_.at(i);
        if (slot.place == kNoPlace)
            return i;
        if (slot.hash == hash && texts_.at(slot.place) == text)
            return i;
    }
}

std::optional<quint32> TextPlaces::find(const QString& text) const
{
    if (count_ == 0)
        return std::nullopt;
    const quint32 place = slots_.at(slotOf(text, hashOf(text))).place;
    if (place == kNoPlace)
        return std::nullopt;
    return place;
}

// With next at 3, asking for the text at 7 puts 3 among the passed places and moves next to 8.
// Asking then for the text at 3 finds it there; 8 takes its entry and next becomes 4.
std::optional<quint32> TextPlaces::find(const QString& text, Guesses& guesses) const
{
    std::optional<quint32> place;
    if (isUsed(guesses.next) && texts_.at(guesses.next) == text) {
        place = guesses.next;
    } else {
        // A text of another length is told apart without reading its characters.
        quint32* freed = nullptr;
        for (quint32& passed : guesses.passed) {
            if (isUsed(passed) && texts_.at(passed) == text) {
                place = passed;
                passed = kNoPlace;
                freed = &passed;
                break;
            }
        }
        // A text not found leaves next as it was, so repeated misses would otherwise fill all four
        // entries with one place.
        if (std::find(guesses.passed.cbegin(), guesses.passed.cend(), guesses.next) == guesses.passed.cend()) {
            if (!freed) {
                freed = &guesses.passed[guesses.oldest];
                guesses.oldest = (guesses.oldest + 1) % quint32(guesses.passed.size());
            }
            *freed = guesses.next;
        }
        if (!place)
            place = find(text);
    }
    if (place)
        guesses.next = *place + 1;
    return place;
}

void TextPlaces::prefetch(quint32 hash) const
{
    if (!slots_.isEmpty())
        __builtin_prefetch(slots_.constData() + (qsizetype(hash) & (slots_.size() - 1)));
}

std::pair<quint32, bool> TextPlaces::insert(QString&& text, quint32 hash)
{
    Q_ASSERT(hash == hashOf(text));
    // At most half full: probes stay short without the keys' text.
    if ((count_ + 1) * 2 > slots_.size())
        rehash(std::max<qsizetype>(16, slots_.size() * 2));
    // Probed only after the growth, which moves the slots: with 16 slots the ninth text asks for
    // 18 and the table doubles to 32 first.
    const qsizetype i = slotOf(text, hash);
    if (slots_.at(i).place != kNoPlace)
        return {slots_.at(i).place, false};
    quint32 place = 0;
    if (!freePlaces_.isEmpty()) {
        place = freePlaces_.takeLast();
        texts_.set(place, std::move(text));
        used_[place] = true;
    } else {
        place = quint32(texts_.size());
        texts_.append(std::move(text));
        used_.push_back(true);
    }
    slots_[i] = Slot{hash, place};
    ++count_;
    return {place, true};
}

std::optional<quint32> TextPlaces::remove(const QString& text)
{
    if (count_ == 0)
        return std::nullopt;
    qsizetype hole = slotOf(text, hashOf(text));
    const quint32 place = slots_.at(hole).place;
    if (place == kNoPlace)
        return std::nullopt;
    // Later slots of the same run move back into the hole when their home is not between it and
    // them: every slot stays reachable from its home without gaps, so no markers of removal.
    const qsizetype mask = slots_.size() - 1;
    for (qsizetype j = (hole + 1) & mask; slots_.at(j).place != kNoPlace; j = (j + 1) & mask) {
        const qsizetype home = qsizetype(slots_.at(j).hash) & mask;
        // The second form is for a run that wraps. With 16 slots, hole 14 and j 1, a home of 15 or
        // 0 stays, while a home of 13 moves into the hole.
        const bool homeAfterHole = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (homeAfterHole)
            continue;
        slots_[hole] = slots_.at(j);
        hole = j;
    }
    slots_[hole] = Slot{};
    texts_.set(place, QString());
    used_[place] = false;
    freePlaces_.append(place);
    --count_;
    return place;
}

void TextPlaces::shareText(quint32 place, const QString& equal)
{
    Q_ASSERT(isUsed(place) && texts_.at(place) == equal);
    texts_.set(place, equal);
}

// The count is the total, not an addition: 100 texts need 200 slots, so 256 are made. The table
// never shrinks here.
void TextPlaces::reserve(qsizetype count)
{
    texts_.reserve(count);
    used_.reserve(size_t(count));
    qsizetype slotCount = 16;
    while (slotCount < count * 2)
        slotCount *= 2;
    if (slotCount > slots_.size())
        rehash(slotCount);
}

void TextPlaces::clear()
{
    *this = TextPlaces{};
}

void TextPlaces::rehash(qsizetype slotCount)
{
    QList<Slot> old = std::exchange(slots_, QList<Slot>(slotCount));
    const qsizetype mask = slotCount - 1;
    for (const Slot& slot : std::as_const(old)) {
        if (slot.place == kNoPlace)
            continue;
        // Entries are known to be distinct, so the first empty slot will do and no text is read.
        qsizetype i = qsizetype(slot.hash) & mask;
        while (slots_.at(i).place != kNoPlace)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}
