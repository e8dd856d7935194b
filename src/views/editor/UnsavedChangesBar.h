#pragma once

#include <QString>

// What the bar over the waveform offers. Audio edits take precedence over cue edits: while a
// working copy is pending the bar saves or discards the audio, or, once a save found the file
// changed on disk, keeps the edit as a new sample or discards it. When a command, a save or a
// new sample failed, the bar says why; with nothing pending it then only offers to dismiss that.
struct UnsavedChangesBar {
    enum class State { hidden, audio, changedOnDisk, cues, failed };

    State state = State::hidden;
    // "Audio modified", "File changed on disk", "Cues modified" or the failure; empty while
    // hidden.
    QString message;
    bool canSave = false;
    bool canDiscard = false;
    // The cue state's undo and redo buttons.
    bool canUndo = false;
    bool canRedo = false;

    bool operator==(const UnsavedChangesBar&) const = default;
};
