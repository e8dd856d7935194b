// The waveform editor on screen (offscreen), over a 10-minute 48 kHz stereo file: the first
// waveform shown with a cold cache, from the disk cache and from memory; one paint of the
// canvas fully zoomed out, at 1 % of the file, at 500-fold and, with a 60-second file, at the
// detail level (signed lines), each for the first paint after the view moved and for a repaint
// during playback; and a zoom gesture of 20 Ctrl+wheel steps with a paint after each.
// Each figure is the median and the worst of several passes. Targets: every paint under 8 ms,
// a warm first show under 50 ms.
// Run by hand: build/bench/bench_editor [work folder]

#include "BenchSupport.h"

#include "audio/player/AudioPlayer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/WaveformLoader.h"
#include "views/editor/canvas/WaveformCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace bench_editor {

using namespace bench;

namespace {

constexpr QSize editorSize(960, 300);

// A sample as the analyser leaves it, with a cue point every 30 seconds.
SamplePtr analysed(const QString& path, double seconds)
{
    SamplePtr sample = Sample::create(path, QFileInfo(path).path());
    sample->setSampleRate(48000);
    sample->setDuration(seconds);
    QList<CuePoint> cues;
    for (double t = 15; t < seconds; t += 30)
        cues.append(CuePoint{quint32(t) + 1, quint32(t * 48000), std::nullopt, t / seconds, t});
    sample->setCuePoints(cues);
    return sample;
}

struct Editor {
    std::unique_ptr<WaveformEditorView> view;
    double shownMs = 0;
};

// Builds and shows an editor, timing from show() to the waveform on screen (one paint).
Editor show(const SamplePtr& sample, AudioPlayer& player, WaveformGenerator& generator)
{
    Editor editor;
    editor.view = std::make_unique<WaveformEditorView>(sample, nullptr, &player, std::make_unique<EditWork>(&player),
                                                       editorSize.height());
    editor.view->setWaveformGenerator(&generator);
    editor.view->setAnimated(false);
    editor.view->resize(editorSize);
    QEventLoop wait;
    QObject::connect(editor.view->loader(), &WaveformLoader::loadFinished, &wait, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    editor.view->show();
    if (editor.view->state()->isLoadingWaveform())
        wait.exec();
    WaveformCanvas* canvas = editor.view->canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    canvas->render(&image);
    editor.shownMs = milliseconds(timer);
    return editor;
}

// One paint of the canvas into an image of its size.
double paintMs(WaveformCanvas* canvas, QImage& image)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    canvas->render(&painter);
    painter.end();
    return milliseconds(timer);
}

struct PaintFigures {
    Spread moved;   // the first paint after the view moved
    Spread playing; // a repaint while only the playhead moves
};

// Paints at `zoom` with the view at `fraction` of the content, over several rounds.
PaintFigures paintAt(WaveformEditorView& view, AudioPlayer& player, double zoom, double fraction)
{
    WaveformEditorState& state = *view.state();
    WaveformCanvas* canvas = view.canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> moved, playing;
    for (int round = 0; round < 7; ++round) {
        state.viewport().setZoomLevel(zoom);
        state.viewport().applyZoomSlider();
        // A slightly different offset every round, so that nothing drawn before is reused;
        // zoomed out, where nothing scrolls, a width one point different.
        state.viewport().scrollToOverviewFraction(fraction + 1e-6 * round);
        if (zoom == 1)
            view.resize(editorSize + QSize(round % 2, 0));
        moved.push_back(paintMs(canvas, image));
        for (int step = 1; step <= 5; ++step) {
            player.setPlaybackPosition(player.duration() * (fraction + 1e-5 * step));
            playing.push_back(paintMs(canvas, image));
        }
    }
    return {spreadOf(moved), spreadOf(playing)};
}

void playing(AudioPlayer& player, const SamplePtr& sample)
{
    player.setCurrentSample(sample);
    player.setDuration(*sample->duration());
    player.setIsPlaying(true);
}

} // namespace

int run(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    printMachine();
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(dir);

    const QString longFile = dir + "/ten_minutes.wav";
    const QString shortFile = dir + "/one_minute.wav";
    if (!writeFile(longFile, 48000, 2, 16, 600, [](int64_t f, int c) { return musicLike(f, c, 48000); })
        || !writeFile(shortFile, 48000, 2, 16, 60, [](int64_t f, int c) { return musicLike(f, c, 48000); }))
        return 1;
    const SamplePtr sample = analysed(longFile, 600);
    const SamplePtr shortSample = analysed(shortFile, 60);
    AudioPlayer player;
    const QString cache = dir + "/cache";
    QDir(cache).removeRecursively();

    std::printf("first waveform shown (%dx%d editor, 10-minute 48 kHz stereo file)\n", editorSize.width(),
                editorSize.height());
    double cold = 0;
    {
        WaveformGenerator generator(cache);
        Editor editor = show(sample, player, generator);
        cold = editor.shownMs;
        generator.waveformCache().waitForFileWork();
    }
    std::vector<double> disks;
    for (int i = 0; i < 5; ++i) {
        WaveformGenerator generator(cache);
        disks.push_back(show(sample, player, generator).shownMs);
    }
    WaveformGenerator generator(cache);
    show(sample, player, generator);
    std::vector<double> memories;
    for (int i = 0; i < 5; ++i)
        memories.push_back(show(sample, player, generator).shownMs);
    const Spread disk = spreadOf(disks);
    const Spread memory = spreadOf(memories);
    std::printf("  %-28s %9.1f ms\n", "cold cache (file read)", cold);
    std::fflush(stdout);
    std::printf("  %-28s %9.1f ms median %9.1f ms worst   target < 50 ms\n", "warm: disk cache", disk.median,
                disk.worst);
    std::printf("  %-28s %9.1f ms median %9.1f ms worst   target < 50 ms\n", "warm: memory cache", memory.median,
                memory.worst);

    Editor editor = show(sample, player, generator);
    playing(player, sample);
    player.setSelectionRange(SelectionRange{0.40, 0.45});
    std::printf("one paint of the canvas (%dx%d), median / worst   after a move        during playback   target < 8 ms\n",
                editor.view->canvas()->width(), editor.view->canvas()->height());
    auto report = [](const char* name, PaintFigures figures) {
        std::printf("  %-36s %7.2f / %7.2f ms %7.2f / %7.2f ms\n", name, figures.moved.median, figures.moved.worst,
                    figures.playing.median, figures.playing.worst);
    };
    report("zoomed out (1x)", paintAt(*editor.view, player, 1, 0.5));
    report("1 % of the file (100x)", paintAt(*editor.view, player, 100, 0.42));
    report("500x (1.2 s visible)", paintAt(*editor.view, player, 500, 0.42));

    Editor detail = show(shortSample, player, generator);
    playing(player, shortSample);
    report("detail level, 60 s file at 500x", paintAt(*detail.view, player, 500, 0.42));
    detail.view.reset();

    // Twenty Ctrl+wheel steps in, each painted before the next.
    playing(player, sample);
    WaveformEditorState& state = *editor.view->state();
    state.viewport().fitToView();
    WaveformCanvas* canvas = editor.view->canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    double worst = 0;
    QElapsedTimer gesture;
    gesture.start();
    for (int step = 0; step < 20; ++step) {
        const QPointF at(canvas->width() * 0.3, 60);
        QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(0, -4), QPoint(0, -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(canvas, &wheel);
        paintMs(canvas, image);
        worst = std::max(worst, milliseconds(timer));
    }
    const double total = milliseconds(gesture);
    std::printf("zoom gesture of 20 steps (to %.0fx): %.1f ms in all, %.2f ms a step, worst step %.2f ms\n",
                state.viewport().zoomLevel(), total, total / 20, worst);
    player.setIsPlaying(false);
    printMachine("at the end");
    return 0;
}

} // namespace bench_editor
