#pragma once

#include "model/cue/CuePoint.h"

#include <QList>
#include <QString>

#include <optional>

// One recorded cue edit: the unsaved cue list as it was before the edit (none: no unsaved
// edits) and the edit's name.
struct CueUndoEntry {
    std::optional<QList<CuePoint>> cuePoints;
    QString actionName;

    bool operator==(const CueUndoEntry&) const = default;
};
