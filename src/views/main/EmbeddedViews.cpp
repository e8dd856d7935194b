/*
 * Builds the functions with which a screen creates player and editor widgets without knowing their
 * classes. Each returned function keeps the audio player, and where it needs one the library
 * manager, as a raw pointer, so both must outlive the function and not just the call that made it.
 * The floating player's function carries an editor function inside it and hands that to each
 * player it creates.
 */
#include "views/main/EmbeddedViews.h"

#include "library/editing/EditWork.h"
#include "library/manager/LibraryManager.h"
#include "views/editor/WaveformEditorView.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerView.h"

MakeSampleView compactPlayerMaker(AudioPlayer* audioPlayer)
{
    return [audioPlayer](SamplePtr sample, SampleLibraryPtr library, QWidget* parent) {
        return new SamplePlayerView(std::move(sample), std::move(library), audioPlayer, nullptr, parent);
    };
}

MakeExpandedPlayerArea editorMaker(AudioPlayer* audioPlayer, LibraryManager* libraryManager)
{
    return [audioPlayer, libraryManager](SamplePtr sample, SampleLibraryPtr library, double playerHeight,
                                         QWidget* parent) {
        // With no library manager the work is made on the audio player alone. Either way the
        // editor takes it over by move, so each editor has a work of its own.
        std::unique_ptr<EditWork> work =
            libraryManager ? libraryManager->openEditWork(audioPlayer) : std::make_unique<EditWork>(audioPlayer);
        return new WaveformEditorView(std::move(sample), std::move(library), audioPlayer, std::move(work),
                                      playerHeight, parent);
    };
}

MakeFloatingPlayer floatingPlayerMaker(AudioPlayer* audioPlayer, LibraryManager* libraryManager)
{
    MakeExpandedPlayerArea makeEditor = editorMaker(audioPlayer, libraryManager);
    // makeEditor is moved into the closure once, then passed on as a copy at each call, so one
    // function can create several players.
    return [audioPlayer, makeEditor = std::move(makeEditor)](SamplePtr sample, SampleLibraryPtr library,
                                                             FloatingPlayerHost host, QWidget* parent) {
        auto* player = new FloatingPlayerView(std::move(sample), std::move(library), audioPlayer, host.isExpanded,
                                              host.isResizing, std::move(host.onResizeStart), makeEditor, parent);
        // The callback is optional, and calling an empty std::function throws, so nothing is
        // connected without one. With the player as context object, the connection ends when the
        // player is destroyed.
        if (host.onHeightChanged)
            QObject::connect(player->model(), &FloatingPlayerState::playerHeightChanged, player,
                             [onHeightChanged = std::move(host.onHeightChanged)] { onHeightChanged(); });
        return player;
    };
}
