#pragma once

#include "audio/transients/TransientSensitivity.h"
#include "views/editor/EditCommand.h"
#include "views/editor/UnsavedChangesBar.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AudioPlayer;
class CueDocument;
class EditWork;

// The editor's commands on its sample: the Edit menu, the bar over the waveform and the search
// for transients, carried out by the library's work on files (EditWork) and by the cue edits.
// The work's results that concern the cue points and the selection come back here. Main thread
// only.
class EditCommands : public QObject {
    Q_OBJECT
public:
    // What the commands read of the rest of the editor.
    struct Screen {
        // The playhead as a fraction of the audio shown.
        std::function<double()> playheadPosition;
        std::function<void()> clearSelection;
    };

    EditCommands(AudioPlayer* audioPlayer, CueDocument& cues, EditWork& work, Screen screen, QObject* parent = nullptr);

    bool isEnabled(EditCommand command) const;
    // Each command checks again what it needs (a known duration, a selection, no save under
    // way): a menu item may have been enabled on a state that has changed since.
    void perform(EditCommand command);

    void saveCuePoints();
    void autoDetectTransients(TransientSensitivity sensitivity);
    UnsavedChangesBar unsavedChangesBar() const;
    // The audio edit goes, and with it the cue edits made on it.
    void discardAudioChanges();
    void discardAudioChangesAndReload();

private:
    void followWork();
    void dropCueEdits();

    QPointer<AudioPlayer> audioPlayer_;
    CueDocument& cues_;
    EditWork& work_;
    Screen screen_;
};
