#pragma once

#include <QString>

#include <optional>

namespace ThroughZeroFixer {

// What a region edit changed.
struct FixResult {
    QString url;
    bool fixedStart = false;
    bool fixedEnd = false;
    double fadeDurationMs = 0;
    std::optional<QString> backupURL;

    bool operator==(const FixResult&) const = default;
};

} // namespace ThroughZeroFixer
