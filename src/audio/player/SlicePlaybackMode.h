#pragma once

#include <QList>
#include <QString>

#include <optional>

// How the player repeats: "One Shot" and "Continuous" play once, "Loop" repeats endlessly.
enum class SlicePlaybackMode { oneshot, continuous, loop };

QString toString(SlicePlaybackMode mode);
// Exact raw values only ("loop" in lower case is not a mode).
std::optional<SlicePlaybackMode> slicePlaybackModeFromString(const QString& text);
// Every mode, in the order menus list them.
QList<SlicePlaybackMode> allSlicePlaybackModes();
