/*
 * Converts modes to and from their text; parsing compares against toString() of each listed mode,
 * so both directions share one spelling.
 */
#include "audio/player/SlicePlaybackMode.h"

QString toString(SlicePlaybackMode mode)
{
    switch (mode) {
    case SlicePlaybackMode::oneshot:
        return QStringLiteral("One Shot");
    case SlicePlaybackMode::continuous:
        return QStringLiteral("Continuous");
    case SlicePlaybackMode::loop:
        break;
    }
    // Loop shares this return with a value outside the enum.
    return QStringLiteral("Loop");
}

std::optional<SlicePlaybackMode> slicePlaybackModeFromString(const QString& text)
{
    for (SlicePlaybackMode mode : allSlicePlaybackModes())
        if (toString(mode) == text)
            return mode;
    return std::nullopt;
}

QList<SlicePlaybackMode> allSlicePlaybackModes()
{
    return {SlicePlaybackMode::oneshot, SlicePlaybackMode::continuous, SlicePlaybackMode::loop};
}
