#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// One marker inside an audio file, as stored in its WAV "cue " chunk.
struct CuePoint {
    quint32 id = 0;
    quint32 sampleOffset = 0;
    std::optional<QString> label;
    std::optional<double> normalizedPosition;
    std::optional<double> timePosition;

    bool operator==(const CuePoint&) const = default;
};
