/*
 * Gives each AudioPlayerError a fixed English text. The one for invalidStartPosition stands after
 * the switch, so a value outside the enumerators gets it too and the function returns a string on
 * every path.
 */
#include "audio/player/AudioPlayerError.h"

QString description(AudioPlayerError error)
{
    switch (error) {
    case AudioPlayerError::failedToCreateAudioFormat:
        return QStringLiteral("Failed to create audio format");
    case AudioPlayerError::failedToCreateAudioBuffer:
        return QStringLiteral("Failed to create audio buffer");
    case AudioPlayerError::invalidSliceRange:
        return QStringLiteral("Invalid slice range");
    case AudioPlayerError::failedToCreateSliceBuffer:
        return QStringLiteral("Failed to create slice buffer");
    case AudioPlayerError::invalidStartPosition:
        break;
    }
    return QStringLiteral("Invalid start position");
}
