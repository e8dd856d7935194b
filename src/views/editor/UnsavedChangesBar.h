#pragma once

#include <QString>

// What the bar over the waveform offers. Audio edits take precedence over cue edits: while a
// working copy is pending the bar saves or discards the audio, or, once a save found the file
// changed on disk, keeps the edit as a new sample or discards it.
struct UnsavedChangesBar {
    enum class State { hidden, audio, changedOnDisk, cues };

    State state = State::hidden;
    // "Audio modified", "File changed on disk" or "Cues modified"; empty while hidden.
    QString message;
    bool canSave = false;
    bool canDiscard = false;
    // The cue state's undo and redo buttons.
    bool canUndo = false;
    bool canRedo = false;

    bool operator==(const UnsavedChangesBar&) const = default;
};
