// Start-to-sound latency of the player: the time from play() / playSlice() to the first frame
// handed to the output, for a 10-minute WAV and for a slice deep inside it, and the memory a
// playing 10-minute file takes. Then the player views: a press on the compact player's
// waveform to the first frame (waveform already cached), one repaint of the floating panel and
// of the compact player during playback, and what position polling costs while they are
// shown, for the 10-minute file and for a 4-second one.
// Run by hand: build/bench/bench_player [--sink] [--polling]
//   --sink     also measures through the machine's real sound device.
//   --polling  measures only what playing and standing cost a core (for profiling it); with
//              --sink, also what playing through the real sound device costs with no view shown.
//   --library N  the size of the library the browser shows under the panel (default 20000).

#include "BenchSupport.h"
#include "BrowserLibrary.h"
#include "BrowserWindowState.h"

#include "audio/player/AudioPlayer.h"
#include "audio/player/PollingTask.h"
#include "audio/player/SinkAudioOutput.h"
#include "audio/waveform/WaveformGenerator.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/inspector/InspectorView.h"
#include "views/main/EmbeddedViews.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"

#include <QApplication>
#include <QBackingStore>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench_player {

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the first frame is handed over. Without an inner device it pulls like one whose
// callback comes at once: on start, on resume, and whenever drain() is called.
class ProbeOutput final : public AudioOutput, public RenderSource {
public:
    explicit ProbeOutput(std::unique_ptr<AudioOutput> inner) : inner_(std::move(inner)) {}

    static inline Clock::time_point firstFrame;
    static inline bool seen = false;
    static inline ProbeOutput* current = nullptr;

    bool start(const OutputFormat& format, RenderSource* source, QString* error) override
    {
        source_ = source;
        format_ = format;
        current = this;
        if (inner_)
            return inner_->start(format, this, error);
        active_ = true;
        pull(1024);
        return true;
    }
    void stop() override
    {
        if (inner_)
            inner_->stop();
        active_ = false;
        if (current == this)
            current = nullptr;
    }
    void suspend() override { if (inner_) inner_->suspend(); }
    void resume() override
    {
        if (inner_)
            inner_->resume();
        else
            pull(1024);
    }
    bool isActive() const override { return inner_ ? inner_->isActive() : active_; }
    qint64 playedFrames() const override { return inner_ ? inner_->playedFrames() : pulled_; }

    qint64 render(float* interleaved, qint64 frames) override
    {
        const qint64 got = source_->render(interleaved, frames);
        if (got > 0 && !seen) {
            firstFrame = Clock::now();
            seen = true;
        }
        return got;
    }

    qint64 pull(qint64 frames)
    {
        if (inner_ || !active_)
            return 0;
        scratch_.resize(size_t(frames * format_.channelCount));
        const qint64 got = render(scratch_.data(), frames);
        pulled_ += got;
        return got;
    }

private:
    std::unique_ptr<AudioOutput> inner_;
    RenderSource* source_ = nullptr;
    OutputFormat format_;
    bool active_ = false;
    qint64 pulled_ = 0;
    std::vector<float> scratch_;
};

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures measure(int runs, const std::function<void()>& start, AudioPlayer& player)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        player.stop();
        QCoreApplication::processEvents();
        ProbeOutput::seen = false;
        const auto begin = Clock::now();
        start();
        if (!waitFor([] { return ProbeOutput::seen; }, 5000)) {
            std::fprintf(stderr, "no frame reached the output\n");
            return {};
        }
        ms.push_back(std::chrono::duration<double, std::milli>(ProbeOutput::firstFrame - begin).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}

// A device whose clock runs in real time: every 10 ms it takes the frames due since the last
// round, as a sound card's callback would. Without `pulls` it only tells the time, so what
// the player does around it (polling, and the redraws polling causes) can be measured alone.
class ClockOutput final : public AudioOutput {
public:
    explicit ClockOutput(bool pulls) : pulls_(pulls)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { pullDue(); });
    }

    bool start(const OutputFormat& format, RenderSource* source, QString*) override
    {
        format_ = format;
        source_ = source;
        played_ = 0;
        clock_.start();
        if (pulls_)
            timer_.start();
        return true;
    }
    void stop() override { timer_.stop(); source_ = nullptr; }
    void suspend() override { timer_.stop(); }
    void resume() override { if (pulls_) timer_.start(); }
    bool isActive() const override { return source_ != nullptr; }
    qint64 playedFrames() const override
    {
        return pulls_ ? played_ : clock_.elapsed() * format_.sampleRate / 1000;
    }

private:
    void pullDue()
    {
        const qint64 due = clock_.elapsed() * format_.sampleRate / 1000 - played_;
        if (!source_ || due <= 0)
            return;
        scratch_.resize(size_t(due * format_.channelCount));
        played_ += source_->render(scratch_.data(), due);
        emit progressed();
    }

    const bool pulls_;
    OutputFormat format_;
    RenderSource* source_ = nullptr;
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 played_ = 0;
    std::vector<float> scratch_;
};

// Qt's own floor for what the playing editor shows at every frame, with no code of the app's:
// a see-through panel drawing a cached body, and a child the size of the time readout that
// draws eight glyphs laid out once, repainted from a timer at the display's frame. An opaque
// child paints its own copy of the body beneath it, so Qt repaints nothing under it.
class FloorPanel final : public QWidget {
public:
    explicit FloorPanel(bool opaqueReadout)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlag(Qt::FramelessWindowHint);
        resize(900, 420);
        body_ = QPixmap(size() * devicePixelRatioF());
        body_.setDevicePixelRatio(devicePixelRatioF());
        body_.fill(QColor(236, 236, 236, 200));
        readout_.setParent(this);
        readout_.setGeometry(40, 300, 64, 16);
        if (opaqueReadout) {
            readout_.setAttribute(Qt::WA_OpaquePaintEvent);
            readout_.backdrop = body_.copy(QRect(readout_.geometry().topLeft() * devicePixelRatioF(),
                                                 readout_.size() * devicePixelRatioF()));
            readout_.backdrop.setDevicePixelRatio(devicePixelRatioF());
        }
    }
    QWidget* readout() { return &readout_; }
    // The readout's next frame painted straight into the window's backing store and flushed,
    // with no repaint pass of Qt's: the least an opaque readout could cost.
    void paintReadoutDirectly() { readout_.paintDirectly(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, body_);
    }

private:
    class Readout final : public QWidget {
    public:
        QPixmap backdrop;

        void paintDirectly()
        {
            QBackingStore* store = window()->backingStore();
            const QRect area(mapTo(window(), QPoint()), size());
            store->beginPaint(area);
            {
                QPainter painter(store->paintDevice());
                painter.translate(area.topLeft());
                paint(painter);
            }
            store->endPaint();
            store->flush(area, window()->windowHandle());
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            paint(painter);
        }

    private:
        void paint(QPainter& painter)
        {
            if (!backdrop.isNull()) {
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawPixmap(0, 0, backdrop);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            painter.drawStaticText(0, 0, text_);
        }

    private:
        QStaticText text_{QStringLiteral("0:10.123")};
    };

    QPixmap body_;
    Readout readout_;
};

// A timer at the display's frame doing nothing, driven some other way than PollingTask's.
class BareTimer final : public QObject {
public:
    BareTimer(int ms, Qt::TimerType type) { startTimer(ms, type); }

protected:
    void timerEvent(QTimerEvent*) override {}
};

double medianMs(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void measureViews(const SamplePtr& sample, const QString& cacheFolder, bool withSink)
{
    WaveformGenerator generator(cacheFolder);
    generator.generateWaveform(sample->url(), SamplePlayerState::pointCount);

    for (bool sink : {false, true}) {
        if (sink && !withSink)
            break;
        AudioPlayer player([sink] {
            return std::make_unique<ProbeOutput>(sink ? std::make_unique<SinkAudioOutput>() : nullptr);
        });
        player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
        SamplePlayerView compact(sample, nullptr, &player, &generator);
        compact.resize(300, SamplePlayerView::panelHeight);
        compact.show();
        QCoreApplication::processEvents();
        const QPointF at(150, 60);
        const Figures press = measure(21, [&] {
            QMouseEvent event(QEvent::MouseButtonPress, at, compact.mapTo(compact.window(), at),
                              compact.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&compact, &event);
        }, player);
        std::printf("compact player, press on the cached waveform to first frame, %s: median %6.2f ms, "
                    "worst %6.2f ms (target under 20 ms)\n",
                    sink ? "real sound device" : "instant device", press.median, press.worst);
    }

}

// What the player costs a core while it plays and while it stands, with the compact player and
// the floating panel on screen (collapsed, then expanded with the editor): polling, the redraws
// it causes, and (last) the decoding. Beside them, the same process idle and bare timers at the
// display's frame (driven as PollingTask drives it, and as plain Qt timers of each kind) and at
// 20 ms doing nothing: what the wake-ups alone cost on this machine now; and the frame timer
// repainting Qt's least readout, see-through and opaque: what a time changing at every frame
// cannot cost less than.
// The expanded panel is also measured with the compact player in one window, as in the app.
// Last, the expanded panel as the app shows it: floating over the browser's list of a large
// library, every folder open, so that each of its repaints also repaints the list beneath.
void measurePolling(const SamplePtr& sample, const SamplePtr& shortSample, const QString& cacheFolder,
                    int librarySize)
{
    WaveformGenerator generator(cacheFolder);
    generator.generateWaveform(sample->url(), SamplePlayerState::pointCount);
    generator.generateWaveform(shortSample->url(), SamplePlayerState::pointCount);
    bool pulls = false;
    AudioPlayer player([&pulls] { return std::make_unique<ClockOutput>(pulls); });
    int polls = 0;
    QObject::connect(&player, &AudioPlayer::playbackPositionChanged, [&polls] { ++polls; });
    struct Share {
        double percent = 0;
        double pollsPerSecond = 0;
    };
    auto cpuShare = [&polls](double wallSeconds) {
        const double cpu = bench::cpuSeconds(RUSAGE_SELF);
        polls = 0;
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(int(wallSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(wall.elapsed()) / 1000.0;
        return Share{100.0 * (bench::cpuSeconds(RUSAGE_SELF) - cpu) / seconds, polls / seconds};
    };
    player.setSlicePlaybackMode(SlicePlaybackMode::loop);
    QProperty<bool> isExpanded{false};
    QProperty<bool> isResizing{false};
    player.showSample(sample);
    FloatingPlayerView panel(sample, nullptr, &player, &isExpanded, &isResizing, {}, editorMaker(&player, nullptr));
    panel.setAnimated(false);
    panel.resize(900, panel.sizeHint().height());
    SamplePlayerView compact(sample, nullptr, &player, &generator);
    compact.resize(300, SamplePlayerView::panelHeight);
    auto showViews = [&](bool shown) {
        panel.setVisible(shown);
        compact.setVisible(shown);
        QCoreApplication::processEvents();
    };
    auto expand = [&](bool expanded) {
        isExpanded = expanded;
        panel.resize(900, panel.sizeHint().height());
        auto* editor = dynamic_cast<WaveformEditorView*>(panel.editor());
        waitFor([&] { return !editor || !editor->state()->isLoadingWaveform(); }, 30000);
        QCoreApplication::processEvents();
    };

    const int frameMs = PollingTask::displayFrameMs();
    showViews(false);
    const Share idle = cpuShare(5);
    Share frameTimer;
    {
        PollingTask bare(frameMs, [] { return true; });
        frameTimer = cpuShare(5);
    }
    auto timerShare = [&](Qt::TimerType type, bool signal) {
        if (!signal) {
            BareTimer bare(frameMs, type);
            return cpuShare(5);
        }
        QTimer bare;
        bare.setTimerType(type);
        QObject::connect(&bare, &QTimer::timeout, [] {});
        bare.start(frameMs);
        return cpuShare(5);
    };
    const Share preciseQTimer = timerShare(Qt::PreciseTimer, true);
    const Share coarseQTimer = timerShare(Qt::CoarseTimer, true);
    const Share preciseObjectTimer = timerShare(Qt::PreciseTimer, false);
    auto floorShare = [&](bool opaque, bool direct) {
        FloorPanel panel(opaque);
        panel.show();
        QCoreApplication::processEvents();
        PollingTask repaint(frameMs, [&panel, direct] {
            if (direct)
                panel.paintReadoutDirectly();
            else
                panel.readout()->update();
            return true;
        });
        return cpuShare(5);
    };
    const Share floor = floorShare(false, false);
    const Share opaqueFloor = floorShare(true, false);
    const Share directFloor = floorShare(true, true);
    Share oldTimer;
    {
        PollingTask bare(20, [] { return true; });
        oldTimer = cpuShare(5);
    }
    showViews(true);
    const Share stopped = cpuShare(5);
    showViews(false);
    player.play(sample);
    const Share hidden = cpuShare(5);
    showViews(true);
    const Share collapsed = cpuShare(5);
    expand(true);
    const Share expanded = cpuShare(5);
    expand(false);
    // The rows above show the two views as two top-level windows; in the app both sit in one
    // window, over its own background.
    Share oneWindow;
    {
        showViews(false);
        QWidget host;
        QProperty<bool> hostExpanded{true};
        QProperty<bool> hostResizing{false};
        SamplePlayerView hostCompact(sample, nullptr, &player, &generator, &host);
        hostCompact.setGeometry(0, 0, 300, SamplePlayerView::panelHeight);
        FloatingPlayerView hostPanel(sample, nullptr, &player, &hostExpanded, &hostResizing, {},
                                     editorMaker(&player, nullptr), &host);
        hostPanel.setAnimated(false);
        host.resize(900, SamplePlayerView::panelHeight + hostPanel.sizeHint().height());
        hostPanel.setGeometry(0, SamplePlayerView::panelHeight, 900, hostPanel.sizeHint().height());
        host.show();
        auto* editor = dynamic_cast<WaveformEditorView*>(hostPanel.editor());
        waitFor([&] { return !editor || !editor->state()->isLoadingWaveform(); }, 30000);
        QCoreApplication::processEvents();
        oneWindow = cpuShare(5);
    }
    showViews(true);
    player.pause();
    const Share paused = cpuShare(5);
    player.stop();
    pulls = true;
    player.play(sample);
    const Share playing = cpuShare(5);
    player.stop();
    const Share afterwards = cpuShare(5);
    showViews(false);
    Share overBrowser;
    int browserRows = 0;
    {
        QSet<QString> folderIDs;
        browsertest::BrowserWindowState window;
        window.library.value = bench::buildBrowserLibrary(QStringLiteral("/bench/Samples"), librarySize, folderIDs);
        BrowserArguments arguments = window.bindings(&player);
        arguments.makePlayer = floatingPlayerMaker(&player, nullptr);
        SampleBrowserView browser(std::move(arguments));
        browser.setAnimated(false);
        browser.resize(900, 800);
        browser.model().rowList().setExpandedFolderIDs(folderIDs);
        browser.model().insets().setIsPlayerExpanded(true);
        browser.show();
        window.shownSample->show(sample);
        QCoreApplication::processEvents();
        auto* floating = dynamic_cast<FloatingPlayerView*>(browser.player());
        auto* editor = floating ? dynamic_cast<WaveformEditorView*>(floating->editor()) : nullptr;
        if (!editor)
            std::fprintf(stderr, "the browser shows no editor in its panel\n");
        waitFor([&] { return !editor || !editor->state()->isLoadingWaveform(); }, 30000);
        QCoreApplication::processEvents();
        browserRows = browser.list()->model()->rowCount();
        // The store's own writes of the library's metadata are no part of playing.
        UserDefaults::standard().sync();
        for (QThreadPool* pool : BackgroundPool::all())
            pool->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        pulls = false;
        player.play(sample);
        overBrowser = cpuShare(5);
        player.stop();
    }
    // A sample a few seconds long, as most are: both views' playheads move a pixel at every
    // frame. Decoded, as only what the device pulls brings a loop round.
    compact.setSample(shortSample, nullptr);
    panel.setSample(shortSample, nullptr);
    player.showSample(shortSample);
    waitFor([&] { return !compact.model()->isLoadingWaveform(); }, 30000);
    pulls = true;
    player.play(shortSample);
    const Share shortHidden = cpuShare(5);
    compact.show();
    QCoreApplication::processEvents();
    const Share shortCompact = cpuShare(5);
    // In the app the compact player is no window of its own: it sits in the inspector's column,
    // a scroll area beside the browser in the main window, so each strip it repaints is first
    // painted by the widgets beneath it.
    Share shortInColumn;
    {
        compact.hide();
        QWidget window;
        window.resize(1100, 700);
        auto* column = new QScrollArea(&window);
        column->setFrameShape(QFrame::NoFrame);
        column->setWidgetResizable(true);
        column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->setGeometry(1100 - InspectorView::idealColumnWidth, 0, InspectorView::idealColumnWidth, 700);
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(InspectorView::padding, InspectorView::padding, InspectorView::padding,
                                  InspectorView::padding);
        stack->setSpacing(16);
        stack->addWidget(new QLabel(shortSample->name()));
        auto* inColumn = new SamplePlayerView(shortSample, nullptr, &player, &generator);
        stack->addWidget(inColumn);
        stack->addStretch(1);
        column->setWidget(content);
        window.show();
        waitFor([&] { return !inColumn->model()->isLoadingWaveform(); }, 30000);
        QCoreApplication::processEvents();
        shortInColumn = cpuShare(5);
    }
    showViews(true);
    expand(true);
    const Share shortBoth = cpuShare(5);
    expand(false);
    player.stop();
    pulls = false;
    compact.setSample(sample, nullptr);
    panel.setSample(sample, nullptr);
    player.showSample(sample);
    waitFor([&] { return !compact.model()->isLoadingWaveform(); }, 30000);
    showViews(true);
    std::printf("share of one core (whole process, 5 s each; target: polling under 1 %% playing, 0 %% stopped);\n"
                "display frame %d ms; polls = position changes per second:\n", frameMs);
    auto row = [](const char* what, Share share) {
        std::printf("  %-58s %6.2f %%  %5.1f polls/s\n", what, share.percent, share.pollsPerSecond);
    };
    row("idle, no view shown, no timer", idle);
    row("a bare timer at the display's frame, nothing else", frameTimer);
    row("  the same, a plain precise QTimer and a signal", preciseQTimer);
    row("  the same, a plain coarse QTimer and a signal", coarseQTimer);
    row("  the same, a precise QObject::startTimer, no signal", preciseObjectTimer);
    row("the same, repainting a small see-through child (Qt's floor)", floor);
    row("the same, repainting a small opaque child (opaque floor)", opaqueFloor);
    row("the same, painting it straight into the backing store", directFloor);
    row("a bare 20 ms timer, nothing else", oldTimer);
    row("stopped, both views shown", stopped);
    row("playing, views hidden (no decoding)", hidden);
    row("playing, compact player and collapsed panel (no decoding)", collapsed);
    row("playing, compact player and panel with the editor (no decoding)", expanded);
    row("  the same in one window, as the app shows them", oneWindow);
    row("paused, both views shown", paused);
    row("playing with decoding, compact player and collapsed panel", playing);
    row("stopped again", afterwards);
    const QByteArray overBrowserRow =
        QStringLiteral("playing, panel with the editor over the browser, %1 rows (no decoding)").arg(browserRows).toUtf8();
    row(overBrowserRow.constData(), overBrowser);
    row("a 4 s sample looping with decoding, views hidden", shortHidden);
    row("  the same, compact player shown", shortCompact);
    row("  the same, compact player in the inspector's column of a window", shortInColumn);
    row("  the same, compact player and panel with the editor", shortBoth);
    // Decoding and the device's pulls are the playback's, not the position's: what the polling
    // and the views add is each row less the same playback with no view shown.
    std::printf("the position's share alone, above the same playback with no view shown (target under 1 %%):\n");
    auto above = [](const char* what, Share share, Share playback) {
        std::printf("  %-58s %6.2f %%\n", what, share.percent - playback.percent);
    };
    above("compact player and collapsed panel, 10-minute file", collapsed, hidden);
    above("compact player and panel with the editor, 10-minute file", expanded, hidden);
    above("  the same in one window", oneWindow, hidden);
    above("  the same over the browser", overBrowser, hidden);
    above("4 s sample, compact player", shortCompact, shortHidden);
    above("  compact player in the inspector's column", shortInColumn, shortHidden);
    above("  compact player and panel with the editor", shortBoth, shortHidden);
    std::fflush(stdout);

    // Repaints as polling causes them: the position moves, then the widgets paint at once.
    for (QWidget* widget : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)}) {
        std::vector<double> ms;
        for (int i = 0; i < 200; ++i) {
            player.setPlaybackPosition(player.playbackPosition() + 0.02);
            QCoreApplication::sendPostedEvents();
            QElapsedTimer timer;
            timer.start();
            widget->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%-16s repaint during playback: median %6.3f ms, worst %6.3f ms (target under 2 ms)\n",
                    widget == &panel ? "floating panel" : "compact player", medianMs(ms),
                    *std::max_element(ms.begin(), ms.end()));
    }
    player.stop();
}

// What playing through the machine's real sound device costs with no view shown: the output's
// own progress reports (end detection, loop re-queue) and the device's pulls, decoding included.
void measureSinkPolling(const SamplePtr& sample)
{
    int reports = 0;
    AudioPlayer player([&reports] {
        auto output = std::make_unique<SinkAudioOutput>();
        QObject::connect(output.get(), &AudioOutput::progressed, [&reports] { ++reports; });
        return output;
    });
    player.setSlicePlaybackMode(SlicePlaybackMode::loop);
    auto share = [&](const char* what, const std::function<void()>& start) {
        start();
        if (!player.isPlaying()) {
            std::printf("  %-58s no sound device\n", what);
            return;
        }
        // Past the device's start, whose first pulls come in a burst.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        const double cpu = bench::cpuSeconds(RUSAGE_SELF);
        reports = 0;
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(wall.elapsed()) / 1000.0;
        std::printf("  %-58s %6.2f %%  %5.1f progress reports/s\n", what,
                    100.0 * (bench::cpuSeconds(RUSAGE_SELF) - cpu) / seconds, reports / seconds);
        player.stop();
    };
    std::printf("real sound device, no view shown (5 s each, whole process):\n");
    share("looping the whole file", [&] { player.play(sample); });
    share("looping a 0.5 s slice", [&] { player.playSlice(sample, 60.0, 60.5); });
    share("looping a 50 ms slice", [&] { player.playSlice(sample, 60.0, 60.05); });
    std::fflush(stdout);
}

int run(int argc, char** argv)
{
    // The views are measured off screen unless a display is there.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool withSink = app.arguments().contains("--sink");
    const qsizetype libraryAt = app.arguments().indexOf("--library");
    const int librarySize = libraryAt > 0 && libraryAt + 1 < app.arguments().size()
                                ? app.arguments().at(libraryAt + 1).toInt() : 20000;
    bench::printMachine();
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    QTemporaryDir dir;
    UserDefaults::setStoragePath(dir.path() + QStringLiteral("/settings.ini"));
    const QString path = dir.path() + "/ten-minutes.wav";
    std::printf("writing a 10-minute 44.1 kHz 16-bit stereo WAV...\n");
    if (!bench::writeFile(path, 44100, 2, 16, 600, [](int64_t f, int c) {
            return 0.5f * float(std::sin(double(f) * 0.0626 * (c + 1)));
        }))
        return 1;
    const SamplePtr sample = Sample::create(path);
    const QString shortPath = dir.path() + "/four-seconds.wav";
    if (!bench::writeFile(shortPath, 44100, 2, 16, 4, [](int64_t f, int c) {
            // Decaying hits, so that its waveform has a shape like a drum's.
            const double t = double(f % 11025) / 44100.0;
            return 0.8f * float(std::exp(-t * 12) * std::sin(double(f) * 0.0626 * (c + 1)));
        }))
        return 1;
    const SamplePtr shortSample = Sample::create(shortPath);
    if (app.arguments().contains("--polling")) {
        measurePolling(sample, shortSample, dir.path() + "/WaveformCache", librarySize);
        if (withSink)
            measureSinkPolling(sample);
        return 0;
    }

    // Memory first, before other runs have grown the heap: play the whole file through (as fast
    // as the device pulls) and keep the largest resident size seen, against the size just
    // before play().
    {
        AudioPlayer player([] { return std::make_unique<ProbeOutput>(nullptr); });
        player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
        QCoreApplication::processEvents();
        const long idle = residentKiB();
        long peak = idle;
        player.play(sample);
        qint64 frames = 0;
        while (ProbeOutput::current) {
            const qint64 got = ProbeOutput::current->pull(44100);
            frames += got;
            peak = std::max(peak, residentKiB());
            if (got == 0)
                break;
        }
        std::printf("memory while playing the 10-minute file (%lld frames): %.1f MB above idle\n",
                    static_cast<long long>(frames), double(peak - idle) / 1024.0);
    }

    const int runs = 21;
    auto report = [&](const char* what, bool sink) {
        AudioPlayer player([sink] {
            return std::make_unique<ProbeOutput>(sink ? std::make_unique<SinkAudioOutput>() : nullptr);
        });
        player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
        const Figures file = measure(runs, [&] { player.play(sample); }, player);
        const Figures slice = measure(runs, [&] { player.playSlice(sample, 480.0, 482.0); }, player);
        std::printf("%-24s play to first frame, whole file: median %6.2f ms, worst %6.2f ms | "
                    "2 s slice at 8:00: median %6.2f ms, worst %6.2f ms\n",
                    what, file.median, file.worst, slice.median, slice.worst);
        player.stop();
    };
    report("engine (instant device)", false);
    if (withSink)
        report("real sound device", true);
    measureViews(sample, dir.path() + "/WaveformCache", withSink);
    measurePolling(sample, shortSample, dir.path() + "/WaveformCache", librarySize);
    if (withSink)
        measureSinkPolling(sample);
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_player
