#pragma once

#include <QList>

#include <algorithm>
#include <utility>

// A list in chunks of 2^Shift values, each shared between copies until one of them writes to
// it: a copy costs a reference per chunk, and a change after it copies only the chunk it
// writes to. For a large list that is copied for a reader (a save) while it keeps changing.
template <typename T, int Shift = 10>
class ChunkedList {
public:
    qsizetype size() const { return size_; }
    const T& at(qsizetype i) const { return chunks_.at(i >> Shift).at(i & kMask); }
    // i < size().
    void set(qsizetype i, const T& value) { chunks_[i >> Shift][i & kMask] = value; }
    void set(qsizetype i, T&& value) { chunks_[i >> Shift][i & kMask] = std::move(value); }
    void append(const T& value) { append(T(value)); }
    void append(T&& value)
    {
        if ((size_ & kMask) == 0)
            chunks_.emplace_back().reserve(kMask + 1);
        chunks_.last().append(std::move(value));
        ++size_;
    }
    void reserve(qsizetype count) { chunks_.reserve((count + kMask) >> Shift); }
    // Whether no copy shares any of the values (a change then writes in place).
    bool isDetached() const
    {
        return chunks_.isDetached()
               && std::all_of(chunks_.cbegin(), chunks_.cend(), [](const QList<T>& chunk) { return chunk.isDetached(); });
    }

private:
    static constexpr qsizetype kMask = (qsizetype(1) << Shift) - 1;
    QList<QList<T>> chunks_;
    qsizetype size_ = 0;
};
