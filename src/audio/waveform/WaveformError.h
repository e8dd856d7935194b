#pragma once

#include "audio/io/AudioFileError.h"

#include <QString>

#include <variant>

// The generator's own failures.
class WaveformError {
public:
    enum class Kind { bufferCreationFailed, noFloatData };

    explicit WaveformError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    QString description() const
    {
        return kind_ == Kind::bufferCreationFailed
                   ? QStringLiteral("Failed to create audio buffer")
                   : QStringLiteral("Could not extract float data from audio");
    }
    bool operator==(const WaveformError&) const = default;

private:
    Kind kind_;
};

// A generation fails with the generator's error or with the file's own (open or read) error.
using WaveformFailure = std::variant<WaveformError, AudioFileError>;

inline QString describe(const WaveformFailure& failure)
{
    return std::visit([](const auto& e) { return QString(e.description()); }, failure);
}
