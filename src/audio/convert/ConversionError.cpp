/*
 * Gives each failure kind its fixed text; only the too-long one prints the stored durations.
 */
#include "audio/convert/ConversionError.h"

#include "platform/Printf.h"

QString ConversionError::description() const
{
    switch (kind_) {
    case Kind::tooLong:
        // A 12.34 second sample with a limit of 10 reads "12.3s, max 10s".
        return cformat("Sample is too long (%.1fs, max %.0fs)", duration_, maxDuration_);
    case Kind::bufferCreationFailed:
        return QStringLiteral("Failed to create audio buffer");
    case Kind::converterCreationFailed:
        return QStringLiteral("Failed to create audio converter");
    case Kind::conversionFailed:
        return QStringLiteral("Audio conversion failed");
    }
    return {};
}
