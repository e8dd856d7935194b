#include "views/main/EmbeddedViews.h"

#include "views/editor/WaveformEditorView.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerView.h"

MakeSampleView compactPlayerMaker(AudioPlayer* audioPlayer)
{
    return [audioPlayer](SamplePtr sample, QWidget* parent) {
        return new SamplePlayerView(std::move(sample), audioPlayer, nullptr, parent);
    };
}

MakeExpandedPlayerArea editorMaker(AudioPlayer* audioPlayer,
                                   std::function<void(const QString& folderURL)> onRescanFolder,
                                   WaveformEditorState::FileSaved onSampleFileSaved)
{
    return [audioPlayer, onRescanFolder = std::move(onRescanFolder),
            onSampleFileSaved = std::move(onSampleFileSaved)](SamplePtr sample, double playerHeight, QWidget* parent) {
        auto* editor = new WaveformEditorView(std::move(sample), audioPlayer, playerHeight, onRescanFolder, parent);
        editor->state()->work().setOnFileSaved(onSampleFileSaved);
        return editor;
    };
}

MakeFloatingPlayer floatingPlayerMaker(AudioPlayer* audioPlayer,
                                       std::function<void(const QString& folderURL)> onRescanFolder,
                                       WaveformEditorState::FileSaved onSampleFileSaved)
{
    MakeExpandedPlayerArea makeEditor = editorMaker(audioPlayer, std::move(onRescanFolder), std::move(onSampleFileSaved));
    return [audioPlayer, makeEditor = std::move(makeEditor)](SamplePtr sample, FloatingPlayerHost host,
                                                             QWidget* parent) {
        auto* player = new FloatingPlayerView(std::move(sample), audioPlayer, host.isExpanded, host.isResizing,
                                              std::move(host.onResizeStart), makeEditor, parent);
        if (host.onHeightChanged)
            QObject::connect(player->model(), &FloatingPlayerState::playerHeightChanged, player,
                             [onHeightChanged = std::move(host.onHeightChanged)] { onHeightChanged(); });
        return player;
    };
}
