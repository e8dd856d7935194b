#pragma once

#include <QString>

// Passes over every path of a large library meet each text far out of the core's cache, one wait
// per text: they ask memory for it a few texts ahead of the one they reach, so the waits overlap.
namespace FetchAhead {

// The text's header (its count, which a copy or a release writes) and its first characters.
inline void text(const QString& text)
{
    // The header sits just before the characters.
    __builtin_prefetch(reinterpret_cast<const char*>(text.constData()) - 16);
}

} // namespace FetchAhead
