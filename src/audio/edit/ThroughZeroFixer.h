#pragma once

#include "audio/edit/FixError.h"
#include "audio/edit/FixResult.h"

#include <QString>

#include <cstdint>
#include <optional>

// Edits of a WAV or AIFF file over the frames [startFrame, endFrame): fades, crop, cut and
// extraction. Synchronous, on the caller's thread. The rewritten file keeps its own format and
// replaces the original only once it is complete.
namespace ThroughZeroFixer {

std::optional<FixResult> applyFade(const QString& path, int64_t startFrame, int64_t endFrame,
                                   bool fadeIn, bool logarithmic, bool makeBackup,
                                   FixFailure* failure = nullptr);
std::optional<FixResult> cropToRegion(const QString& path, int64_t startFrame, int64_t endFrame,
                                      bool makeBackup, FixFailure* failure = nullptr);
std::optional<FixResult> cutRegion(const QString& path, int64_t startFrame, int64_t endFrame,
                                   bool makeBackup, FixFailure* failure = nullptr);
// Whether an extracted region takes the source's cue points (WAV to WAV) with it.
enum class Markers { drop, keep };
bool extractRegion(const QString& source, const QString& destination, int64_t startFrame,
                   int64_t endFrame, FixFailure* failure = nullptr, Markers markers = Markers::drop);

void removeTemporaryFile(const QString& path);

// Gain of frame i of an n-frame fade; a one-frame fade is silent.
float fadeGain(int64_t i, int64_t n, bool fadeIn, bool logarithmic);

} // namespace ThroughZeroFixer
