#pragma once

#include <QList>
#include <QString>

// Passes over every path of a large library meet each text far out of the core's cache, one wait
// per text: they ask memory for it a few texts ahead of the one they reach, so the waits overlap.
namespace FetchAhead {

// The text's header (its count, which a copy or a release writes) and its characters, which a
// comparison reads and whose end a release that frees the text looks past; a path's few lines.
inline void text(const QString& text)
{
    constexpr quintptr line = 64;
    constexpr int mostLines = 4;
    // The header sits just before the characters.
    const quintptr begin = reinterpret_cast<quintptr>(text.constData()) - 16;
    const quintptr end = reinterpret_cast<quintptr>(text.constData() + text.size());
    quintptr at = begin & ~(line - 1);
    for (int k = 0; k < mostLines && at <= end; ++k, at += line)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

// Lets go of a list's items one after another, each one's text (textOf(item)) asked for a few
// items ahead, since letting go of a text writes its count; then of the list. A list shared
// with another holder is only let go of.
template <typename T, typename TextOf>
void releaseList(QList<T>& list, TextOf&& textOf)
{
    constexpr qsizetype ahead = 8;
    if (list.isDetached()) {
        T* items = list.data();
        const qsizetype count = list.size();
        for (qsizetype i = 0; i < count; ++i) {
            if (i + ahead < count)
                text(textOf(items[i + ahead]));
            items[i] = T();
        }
    }
    list = QList<T>();
}

} // namespace FetchAhead
