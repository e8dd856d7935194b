#pragma once

#include "views/common/SampleView.h"
#include "views/editor/WaveformEditorState.h"

#include <QString>

#include <functional>

class AudioPlayer;

// The widgets one screen shows inside another, made here because only the window knows every
// screen: the inspector's compact player, and the browser's floating player with the waveform
// editor it expands into.
MakeSampleView compactPlayerMaker(AudioPlayer* audioPlayer);
MakeExpandedPlayerArea editorMaker(AudioPlayer* audioPlayer,
                                   std::function<void(const QString& folderURL)> onRescanFolder,
                                   WaveformEditorState::FileSaved onSampleFileSaved);
MakeFloatingPlayer floatingPlayerMaker(AudioPlayer* audioPlayer,
                                       std::function<void(const QString& folderURL)> onRescanFolder,
                                       WaveformEditorState::FileSaved onSampleFileSaved);
