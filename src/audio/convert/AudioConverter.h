#pragma once

#include "audio/convert/ConversionError.h"
#include "audio/convert/ConversionQuality.h"
#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFormatConverter.h"
#include "audio/io/PcmBuffer.h"
#include "model/rules/ConversionTarget.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

class AudioFileReader;

// A conversion fails with its own error or with the reader's or writer's, unchanged.
using ConversionFailure = std::variant<ConversionError, AudioFileError>;
QString describe(const ConversionFailure& failure);

// Converts one audio file into the linear-PCM format a collection type expects. Thread-safe:
// the conversions given to one converter run one after another on their callers' threads
// (callers keep them off the main thread). Channels follow the format converter's mapping: mono
// is copied to every output channel, several channels mixed to mono are averaged, otherwise
// channel i feeds channel i and extra output channels are silent. A WAV output keeps the cue
// points and labels of a WAV source, moved to the new rate; AIFF markers are not carried.
class AudioConverter {
public:
    // Writes destination (its extension names the container) and returns it. What was there is
    // replaced only on success (a link itself, not what it points to): a failure leaves no
    // partial file and any existing file as it was.
    std::optional<QString> convert(const QString& source, const QString& destination,
                                   const ConversionTarget& target, bool allowTruncation,
                                   ConversionQuality quality,
                                   ConversionFailure* failure = nullptr);

    // The same into a WAV file at the source's own rate and channel count: its own bit depth
    // for integer PCM, 32-bit float for float, 16 bits for compressed codings. For a file whose
    // bytes are not what a ".wav" name promises.
    std::optional<QString> convertToWav(const QString& source, const QString& destination,
                                        ConversionFailure* failure = nullptr);

private:
    std::optional<QString> convertOpened(AudioFileReader& reader, const QString& source, const QString& destination,
                                         const ConversionTarget& target, bool allowTruncation,
                                         ConversionQuality quality, ConversionFailure* failure);

    std::mutex actor_;
    // Kept from one conversion to the next (under actor_).
    std::unique_ptr<AudioFormatConverter> formatConverter_;
    // Two of each input block: one is read ahead while the other is converted and written.
    std::unique_ptr<PcmBuffer> inputs_[2];
    std::unique_ptr<PcmBuffer> output_;
    std::vector<char> rawBlocks_[2];
};
