#pragma once

#include "views/common/SampleView.h"

class AudioPlayer;
class LibraryManager;

// The widgets one screen shows inside another, made here because only the window knows every
// screen: the inspector's compact player, and the browser's floating player with the waveform
// editor it expands into, whose work on files is the library manager's (none: a work that
// no library follows).
MakeSampleView compactPlayerMaker(AudioPlayer* audioPlayer);
MakeExpandedPlayerArea editorMaker(AudioPlayer* audioPlayer, LibraryManager* libraryManager);
MakeFloatingPlayer floatingPlayerMaker(AudioPlayer* audioPlayer, LibraryManager* libraryManager);
