#include "PlayerTestSupport.h"
#include "views/ViewRender.h"

#include "audio/player/PollingTask.h"
#include "audio/waveform/WaveformCache.h"
#include "audio/waveform/WaveformGenerator.h"
#include "platform/BackgroundPool.h"
#include "support/PoolGate.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/EditorControlRow.h"
#include "views/editor/geometry/WaveformTime.h"
#include "views/common/style/ColorNames.h"
#include "views/common/widgets/TimeReadout.h"
#include "views/main/EmbeddedViews.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/PlaybackModePicker.h"
#include "views/player/PositionSlider.h"
#include "views/player/ResizeHandle.h"
#include "views/player/SampleInfoView.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"
#include "views/player/TransportBar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace player_views_test {
namespace {

void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const QPointF scene = widget->mapTo(widget->window(), QPointF(local));
    QMouseEvent event(type, QPointF(local), scene, widget->mapToGlobal(QPointF(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The desktop's light look (the tests' own palette) and a dark one, for the length of a test.
enum class Theme { light, dark };

std::string themeName(const ::testing::TestParamInfo<Theme>& info)
{
    return info.param == Theme::dark ? "Dark" : "Light";
}

class ThemePalette {
public:
    explicit ThemePalette(Theme theme) : saved_(QApplication::palette())
    {
        if (theme != Theme::dark)
            return;
        QPalette dark(QColor(60, 60, 64), QColor(36, 36, 38));
        dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
        QApplication::setPalette(dark);
    }
    ~ThemePalette() { QApplication::setPalette(saved_); }
    ThemePalette(const ThemePalette&) = delete;
    ThemePalette& operator=(const ThemePalette&) = delete;

private:
    QPalette saved_;
};

class FloatingPlayerViewTest : public PlayerViewTest {
protected:
    QProperty<bool> isExpanded{false};
    QProperty<bool> isResizing{false};
    int resizeStarts = 0;
    std::unique_ptr<FloatingPlayerView> panel;

    void SetUp() override
    {
        first->setCuePoints(QList<CuePoint>(4));
        player->showSample(first);
        panel = std::make_unique<FloatingPlayerView>(first, sounds, player.get(), &isExpanded, &isResizing,
                                                     [this] { ++resizeStarts; }, editorMaker(player.get(), nullptr));
        panel->setAnimated(false);
        panel->resize(760, panel->sizeHint().height());
        panel->show();
    }
};

TEST_F(FloatingPlayerViewTest, CollapsedPanelShowsTheTransportOnly)
{
    TransportBar* bar = panel->transportBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(panel->resizeHandle()->isVisible());
    EXPECT_FALSE(panel->editor()->isVisible());
    EXPECT_EQ(bar->stopButton()->toolTip(), "Stop and return to start");
    EXPECT_EQ(bar->playPauseButton()->toolTip(), "Play");
    EXPECT_EQ(bar->expandButton()->toolTip(), "Expand player");
    EXPECT_EQ(bar->positionLabel()->text(), "0:00");
    // Every control has its room at this width, the sample's name included.
    EXPECT_EQ(bar->infoView()->width(), bar->infoView()->sizeHint().width());
    EXPECT_EQ(bar->positionSlider()->width(), TransportBar::sliderMaxWidth);
    EXPECT_FALSE(bar->infoView()->badgeRect().isEmpty());
    saveRender(*panel, "panel-collapsed");

    // The modes: the player's is the highlighted one, and a click changes the player's.
    PlaybackModePicker* picker = bar->modePicker();
    player->setSlicePlaybackMode(SlicePlaybackMode::continuous);
    EXPECT_TRUE(picker->button(SlicePlaybackMode::continuous)->isChecked());
    EXPECT_FALSE(picker->button(SlicePlaybackMode::loop)->isChecked());
    EXPECT_EQ(picker->button(SlicePlaybackMode::loop)->toolTip(), "Loop: Repeat continuously");
    QTest::mouseClick(picker->button(SlicePlaybackMode::oneshot), Qt::LeftButton);
    EXPECT_EQ(player->slicePlaybackMode(), SlicePlaybackMode::oneshot);
    QTest::mouseClick(picker->button(SlicePlaybackMode::oneshot), Qt::LeftButton);
    EXPECT_TRUE(picker->button(SlicePlaybackMode::oneshot)->isChecked());

    // As the bar narrows, the slider gives way first, down to its least width; only then is the
    // sample's name cut. The controls keep their room throughout.
    for (int width = 760; width >= 360; width -= 10) {
        panel->resize(width, panel->height());
        const bool nameWhole = bar->infoView()->width() == bar->infoView()->sizeHint().width();
        EXPECT_TRUE(nameWhole || bar->positionSlider()->width() == TransportBar::sliderMinWidth) << width;
        EXPECT_GE(bar->positionSlider()->width(), TransportBar::sliderMinWidth) << width;
        EXPECT_LE(bar->expandButton()->geometry().right(), bar->width() - TransportBar::paddingX) << width;
    }
    EXPECT_LT(bar->infoView()->width(), bar->infoView()->sizeHint().width());
    saveRender(*panel, "panel-narrow");
}

// The panel's body is kept as a picture: after a theme change it shows in the new colours, as
// in a panel made in that theme, wherever no control covers it.
TEST_F(FloatingPlayerViewTest, ItsBodyFollowsAThemeChange)
{
    const QImage light = panel->grab().toImage();
    ThemePalette dark(Theme::dark);
    QCoreApplication::processEvents();
    const QImage switched = panel->grab().toImage();
    FloatingPlayerView fresh(first, sounds, player.get(), &isExpanded, &isResizing, [] {},
                             editorMaker(player.get(), nullptr));
    fresh.setAnimated(false);
    fresh.resize(panel->size());
    fresh.show();
    const QImage made = fresh.grab().toImage();
    ASSERT_EQ(switched.size(), made.size());
    QRegion controls;
    for (const QWidget* control : panel->transportBar()->findChildren<QWidget*>()) {
        if (control->isVisible())
            controls |= QRect(control->mapTo(panel.get(), QPoint()), control->size());
    }
    int bodyPixels = 0;
    for (int y = 0; y < made.height(); ++y) {
        for (int x = 0; x < made.width(); ++x) {
            if (controls.contains(QPoint(x, y)))
                continue;
            ASSERT_EQ(switched.pixel(x, y), made.pixel(x, y)) << x << "," << y;
            bodyPixels += light.pixel(x, y) != made.pixel(x, y);
        }
    }
    EXPECT_GT(bodyPixels, made.width() * made.height() / 2);
}

TEST_F(FloatingPlayerViewTest, ANameGivenTheRoomItAskedForShowsWhole)
{
    TransportBar* bar = panel->transportBar();
    for (const QString name : {"tone-2", "tone-4", "Snare", "kick 01", "Chopped Break"}) {
        const SamplePtr sample = tone(name + ".wav", 0.1);
        player->showSample(sample);
        panel->setSample(sample, sounds);
        settle();
        ASSERT_EQ(bar->infoView()->width(), bar->infoView()->sizeHint().width()) << name.toStdString();
        EXPECT_EQ(bar->infoView()->shownName(), name);
    }
    // Squeezed, it is cut in its middle.
    panel->resize(360, panel->height());
    const QString shown = bar->infoView()->shownName();
    EXPECT_TRUE(shown.contains(u'…') && shown.startsWith("Ch") && shown.endsWith("k")) << shown.toStdString();
}

TEST_F(FloatingPlayerViewTest, ExpandingOpensTheEditorAndTheHandleResizesIt)
{
    const int collapsed = panel->sizeHint().height();
    QTest::mouseClick(panel->transportBar()->expandButton(), Qt::LeftButton);
    EXPECT_TRUE(isExpanded.value());
    EXPECT_EQ(panel->transportBar()->expandButton()->toolTip(), "Collapse player");
    EXPECT_EQ(panel->expandedAreaHeight(), 8 + 280 + 1);
    EXPECT_EQ(panel->sizeHint().height(), collapsed + 8 + 280 + 1);
    panel->resize(760, panel->sizeHint().height());
    EXPECT_TRUE(panel->resizeHandle()->isVisible());
    EXPECT_TRUE(panel->editor()->isVisible());
    EXPECT_EQ(panel->editor()->height(), 280);
    saveRender(*panel, "panel-expanded");

    // Dragging the handle 50 points up makes the editor 50 points taller.
    ResizeHandle* handle = panel->resizeHandle();
    const QPoint grip(handle->width() / 2, 4);
    sendMouse(handle, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, grip + QPoint(0, -5), Qt::LeftButton);
    EXPECT_FALSE(isResizing.value());
    sendMouse(handle, QEvent::MouseMove, grip + QPoint(0, -50), Qt::LeftButton);
    EXPECT_TRUE(isResizing.value());
    EXPECT_EQ(resizeStarts, 1);
    EXPECT_EQ(panel->editor()->height(), 330);
    EXPECT_EQ(panel->expandedAreaHeight(), 8 + 330 + 1);
    sendMouse(handle, QEvent::MouseButtonRelease, grip + QPoint(0, -50), Qt::NoButton);
    EXPECT_FALSE(isResizing.value());

    QTest::mouseClick(panel->transportBar()->expandButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->editor()->isVisible());
    EXPECT_EQ(panel->sizeHint().height(), collapsed);
}

TEST_F(FloatingPlayerViewTest, ThePolledPositionMovesTheSliderButOnlyTheUserSeeks)
{
    player->setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    QTest::mouseClick(panel->transportBar()->playPauseButton(), Qt::LeftButton);
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(panel->transportBar()->playPauseButton()->toolTip(), "Pause");
    QSlider* slider = panel->transportBar()->positionSlider();
    EXPECT_EQ(slider->maximum(), 2000);

    // 1000 frames is not a whole number of milliseconds: a value fed back would round it.
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    outputs.latest()->advance(1000);
    ASSERT_TRUE(moved.wait(2000));
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1000.0 / 44100.0);
    EXPECT_EQ(slider->value(), 23);

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(slider->value(), 23 + slider->pageStep());
    // Polling may already have read the new place back from the file, to the frame.
    EXPECT_NEAR(player->playbackPosition(), (23 + slider->pageStep()) / 1000.0, 1.0 / 44100);
}

// Only what is on screen follows the position: the collapsed panel's hidden editor and a
// hidden panel cost playback nothing, and once shown they catch up with where it plays.
TEST_F(FloatingPlayerViewTest, OnlyShownViewsFollowThePosition)
{
    EXPECT_EQ(player->followerCount(), 1);
    QTest::mouseClick(panel->transportBar()->expandButton(), Qt::LeftButton);
    panel->resize(760, panel->sizeHint().height());
    ASSERT_TRUE(panel->editor()->isVisible());
    EXPECT_EQ(player->followerCount(), 2);

    panel->hide();
    EXPECT_EQ(player->followerCount(), 0);
    QTest::mouseClick(panel->transportBar()->playPauseButton(), Qt::LeftButton);
    ASSERT_TRUE(player->isPlaying());
    ASSERT_TRUE(player->updateTask());
    EXPECT_FALSE(player->updateTask()->isRunning());
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    outputs.latest()->advance(44100);
    settle();
    EXPECT_EQ(moved.count(), 0);

    panel->show();
    EXPECT_EQ(player->followerCount(), 2);
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1.0);
    EXPECT_EQ(panel->transportBar()->positionLabel()->text(), "0:01");
    // The editor's time shows milliseconds: polls come as often as the file's path allows.
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(20, PollingTask::displayFrameMs()));
    outputs.latest()->advance(4410);
    ASSERT_TRUE(moved.wait(2000));
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 1.1);

    player->pause();
    EXPECT_FALSE(player->updateTask());
}

// Notes the region of every paint a widget gets while on, with the position it was painted at.
class PaintRecorder : public QObject {
public:
    PaintRecorder(QWidget* widget, const AudioPlayer* player) : player_(player) { widget->installEventFilter(this); }
    std::vector<std::pair<double, QRegion>> paints;
    bool on = true;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (on && event->type() == QEvent::Paint)
            paints.emplace_back(player_->playbackPosition(), static_cast<QPaintEvent*>(event)->region());
        return false;
    }

private:
    const AudioPlayer* player_;
};

// The panel made in the look under test.
class ThemedFloatingPlayerTest : public FloatingPlayerViewTest, public ::testing::WithParamInterface<Theme> {
protected:
    std::optional<ThemePalette> theme;

    void SetUp() override
    {
        theme.emplace(GetParam());
        FloatingPlayerViewTest::SetUp();
    }
    void TearDown() override
    {
        panel.reset();
        theme.reset();
    }
};

// While playing, the editor's canvas repaints only the span the playhead crossed, the time
// readout its text, and the transport bar's slider the span its thumb crossed: what is on
// screen after each step is what a whole repaint draws, in the light and the dark look, the
// playhead and the thumb stand where the position puts them and the readout shows its time. The
// panel floats over a window, as in the application; the sample is stereo, so that the canvas
// shows its channel legend, and the steps cross the labels, the legend and both rounded ends.
TEST_P(ThemedFloatingPlayerTest, PlayheadRepaintsLeaveTheScreenAsAWholeRepaintWould)
{
    const QString stereoPath = sandbox.path("Library/stereo.wav");
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(2.0, 44100, 2);
    ASSERT_TRUE(AudioFixtures::write(stereoPath, spec));
    const SamplePtr stereo = Sample::create(stereoPath, library);
    stereo->setDuration(2.0);
    player->showSample(stereo);
    panel->setSample(stereo, sounds);
    QWidget host;
    host.setAutoFillBackground(true);
    host.resize(800, 600);
    panel->setParent(&host);
    host.show();
    QTest::mouseClick(panel->transportBar()->expandButton(), Qt::LeftButton);
    panel->setGeometry(20, 20, 760, panel->sizeHint().height());
    panel->show();
    auto* editor = dynamic_cast<WaveformEditorView*>(panel->editor());
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->state()->isLoadingWaveform(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(editor->state()->stereoWaveformData() && editor->state()->stereoWaveformData()->isStereo);
    WaveformCanvas* canvas = editor->canvas();
    auto* slider = static_cast<PositionSlider*>(panel->transportBar()->positionSlider());
    player->play(stereo);
    settle();
    PaintRecorder canvasPaints(canvas, player.get());
    PaintRecorder sliderPaints(slider, player.get());
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    const QRect editorArea(editor->mapTo(&host, QPoint(0, 0)), editor->size());
    const QRect sliderArea(slider->mapTo(&host, QPoint(0, 0)), slider->size());
    auto check = [&] {
        ASSERT_TRUE(moved.wait(2000));
        settle();
        const double position = player->playbackPosition();
        SCOPED_TRACE(position);
        const QImage screen = host.screen()->grabWindow(host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        canvasPaints.on = sliderPaints.on = false;
        for (const QRect& area : {editorArea, sliderArea}) {
            const QImage whole = host.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(whole.size(), area.size());
            EXPECT_EQ(screen.copy(area), whole);
        }
        canvasPaints.on = sliderPaints.on = true;
        // The 2-pixel playhead covers the pixel its place falls in.
        const int x = std::clamp(int(std::floor(position / 2.0 * canvas->width())), 0, canvas->width() - 1);
        const QPoint playhead = canvas->mapTo(&host, QPoint(x, canvas->height() / 2));
        EXPECT_EQ(screen.pixelColor(playhead).rgb(), colorFromName(QStringLiteral("red")).rgb());
        EXPECT_EQ(editor->controlRow()->timeLabel()->text(), formatWaveformTime(position));
        auto thumb = [&](int value) {
            return QStyle::sliderPositionFromValue(0, slider->maximum(), value, slider->width());
        };
        EXPECT_EQ(thumb(slider->value()), thumb(int(std::lround(position * 1000))));
    };
    // Steps of a few pixels and longer ones; then into the end's rounded corner and back.
    const double start = player->playbackPosition();
    for (qint64 frames : {441, 4410, 13230, 8820, 30000}) {
        outputs.latest()->advance(frames);
        check();
    }
    // None of these paints was wider than the span crossed since the one before.
    auto narrow = [&](const PaintRecorder& recorder, double pixelsPerSecond, int extra) {
        ASSERT_GE(recorder.paints.size(), 5u);
        double before = start;
        for (const auto& [position, region] : recorder.paints) {
            EXPECT_LE(region.boundingRect().width(), pixelsPerSecond * std::abs(position - before) + extra) << position;
            before = position;
        }
    };
    narrow(canvasPaints, canvas->width() / 2.0, 6);
    narrow(sliderPaints, slider->width() / 2.0, slider->handleRect().width() + 6);
    player->seek(1.995);
    outputs.latest()->advance(100);
    check();
    player->seek(0.01);
    outputs.latest()->advance(100);
    check();
    const QImage screen = host.screen()->grabWindow(host.winId()).toImage();
    // The look is the one asked for: the canvas's backdrop is dark only in the dark look.
    const QPoint backdrop = canvas->mapTo(&host, QPoint(canvas->width() / 2, 2));
    EXPECT_EQ(screen.pixelColor(backdrop).lightness() < 128, GetParam() == Theme::dark);
    saveImage(screen, GetParam() == Theme::dark ? "panel-expanded-playing-on-screen-dark"
                                                : "panel-expanded-playing-on-screen");
    panel->setParent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Looks, ThemedFloatingPlayerTest, ::testing::Values(Theme::light, Theme::dark), themeName);

// The panel is see-through: what lies beneath it shows in each strip that playing repaints. A
// list row beneath the canvas, the readout or the slider that becomes selected between frames
// changes what is on screen there, and after a change of look the canvas is dark; each time
// the screen is what a whole repaint draws. (A whole repaint alone would not tell: a widget
// that paints a kept copy of what lay beneath it paints that copy in both.) The compact player,
// see-through too, lies over the same list.
TEST_F(FloatingPlayerViewTest, WhatChangesBeneathThePanelShowsInItsStrips)
{
    WaveformGenerator generator(sandbox.path("WaveformCache/.keep").chopped(6));
    QWidget host;
    host.resize(800, 600);
    auto* list = new QListWidget(&host);
    list->setGeometry(host.rect());
    for (int row = 0; row < 60; ++row)
        list->addItem(QStringLiteral("Row %1").arg(row));
    panel->setParent(&host);
    const auto unparent = qScopeGuard([&] { panel->setParent(nullptr); });
    auto* compact = new SamplePlayerView(first, sounds, player.get(), &generator, &host);
    compact->setGeometry(20, 600 - 20 - SamplePlayerView::panelHeight, 300, SamplePlayerView::panelHeight);
    host.show();
    QTest::mouseClick(panel->transportBar()->expandButton(), Qt::LeftButton);
    panel->setGeometry(20, 20, 760, panel->sizeHint().height());
    panel->show();
    ASSERT_LT(panel->geometry().bottom(), compact->y());
    auto* editor = dynamic_cast<WaveformEditorView*>(panel->editor());
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->state()->isLoadingWaveform(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->model()->isLoadingWaveform(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    player->play(first);
    settle();
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    const QRect area = host.rect();
    auto step = [&] {
        outputs.latest()->advance(2205);
        EXPECT_TRUE(moved.wait(2000));
        settle();
        const QImage screen = host.screen()->grabWindow(host.winId()).toImage();
        EXPECT_EQ(screen.copy(area).convertToFormat(QImage::Format_RGB32),
                  host.grab(area).toImage().convertToFormat(QImage::Format_RGB32));
        return screen;
    };
    // A point of each one's own backdrop, clear of its text, thumb and playhead.
    const QWidget* canvas = editor->canvas();
    const QWidget* readout = editor->controlRow()->timeLabel();
    const QWidget* slider = panel->transportBar()->positionSlider();
    const std::pair<const QWidget*, QPoint> points[] = {{canvas, {canvas->width() / 2, 2}},
                                                        {readout, {1, 1}},
                                                        {slider, {slider->width() - 2, 1}},
                                                        {compact, {compact->width() / 2, 2}}};
    for (const auto& [over, at] : points) {
        SCOPED_TRACE(over->metaObject()->className());
        const QPoint point = over->mapTo(&host, at);
        QListWidgetItem* item = list->itemAt(list->viewport()->mapFrom(&host, point));
        ASSERT_TRUE(item);
        const QColor unselected = step().pixelColor(point);
        list->setCurrentItem(item);
        EXPECT_NE(step().pixelColor(point), unselected);
    }
    {
        const ThemePalette dark(Theme::dark);
        step();
        EXPECT_LT(step().pixelColor(canvas->mapTo(&host, points[0].second)).lightness(), 128);
    }
    step();
}

// While playing, the panel beneath the editor repaints at every frame where a playhead's strip, a
// canvas tall, and the time readout are. Qt hands a blend that tall to its thread pool and waits
// for it, which costs more than the blend: such a repaint must not need the pool, whose threads
// are held here (and let go after a while, should it wait after all).
TEST_F(FloatingPlayerViewTest, StripRepaintsBeneathTheEditorDoNotWaitForQtsThreadPool)
{
    QTest::mouseClick(panel->transportBar()->expandButton(), Qt::LeftButton);
    panel->resize(760, panel->sizeHint().height());
    auto* editor = dynamic_cast<WaveformEditorView*>(panel->editor());
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->state()->isLoadingWaveform(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const WaveformCanvas* canvas = editor->canvas();
    ASSERT_GE(canvas->height(), 100);
    const TimeReadout* readout = editor->controlRow()->timeLabel();
    QRegion strips(QRect(canvas->mapTo(panel.get(), QPoint(canvas->width() / 2, 0)), QSize(8, canvas->height())));
    strips += QRect(readout->mapTo(panel.get(), QPoint(0, 0)), readout->size());
    QCoreApplication::processEvents();
    std::atomic<bool> done{false};
    std::atomic<bool> letGo{false};
    {
        PoolGate gate(*QThreadPool::globalInstance());
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done) {
                letGo = true;
                gate.open();
            }
        });
        panel->repaint(strips);
        done = true;
        watchdog.join();
    }
    EXPECT_FALSE(letGo);
}

class SamplePlayerViewTest : public PlayerViewTest {
protected:
    std::unique_ptr<WaveformGenerator> generator =
        std::make_unique<WaveformGenerator>(sandbox.path("WaveformCache/.keep").chopped(6));

    std::unique_ptr<SamplePlayerView> view(const SamplePtr& sample)
    {
        auto widget = std::make_unique<SamplePlayerView>(sample, sounds, player.get(), generator.get());
        widget->resize(300, SamplePlayerView::panelHeight);
        return widget;
    }
};

// The compact player follows the position only while shown, and asks for polls only while its
// own sample plays: as often as its playhead moves a pixel or its label a second.
TEST_F(SamplePlayerViewTest, FollowsThePositionWhileShownAndOnlyForItsOwnSample)
{
    auto compact = view(first);
    EXPECT_EQ(player->followerCount(), 0);
    compact->show();
    EXPECT_EQ(player->followerCount(), 1);
    // The waveform's load uses the fixture's generator: it ends before the generator goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->model()->isLoadingWaveform(); }, 10000));

    player->play(second);
    EXPECT_EQ(player->updateTask()->intervalMs(), 1000);
    // 2 s across 292 pixels: a pixel every 7 ms, faster than the file's path polls.
    player->play(first);
    EXPECT_EQ(player->updateTask()->intervalMs(), std::max(20, PollingTask::displayFrameMs()));
    // Four pixels across the 2 s: the playhead's next half-pixel boundary comes before the
    // label's next second; on a narrow band the label's comes first.
    EXPECT_NEAR(compact->model()->secondsToNextChange(0.1, 4), 0.15, 1e-9);
    EXPECT_NEAR(compact->model()->secondsToNextChange(0.1, 1), 0.9, 1e-9);

    compact->hide();
    EXPECT_EQ(player->followerCount(), 0);
    EXPECT_FALSE(player->updateTask()->isRunning());
}

class ThemedSamplePlayerTest : public SamplePlayerViewTest, public ::testing::WithParamInterface<Theme> {
protected:
    ThemePalette theme{GetParam()};
};

// A short sample's playhead moves at every frame; the compact player then repaints only the
// strip it crossed and, when its text changes, the label. What is on screen afterwards is what
// a whole repaint draws, in the light and the dark look, and the playhead stands where the
// position puts it.
TEST_P(ThemedSamplePlayerTest, PlayheadStripsLeaveTheScreenAsAWholeRepaintWould)
{
    // Cue markers where the playhead passes: a strip repaints the ones it meets.
    first->setCuePoints({CuePoint{1, 0, {}, {}, 0.2}, CuePoint{2, 0, {}, {}, 1.1}});
    QWidget host;
    host.setAutoFillBackground(true);
    host.resize(340, 160);
    auto compact = view(first);
    compact->setParent(&host);
    compact->move(20, 20);
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->model()->isLoadingWaveform(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    player->play(first);
    settle();
    const double start = player->playbackPosition();
    PaintRecorder recorder(compact.get(), player.get());
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    const QRect area(compact->pos(), compact->size());
    auto check = [&] {
        ASSERT_TRUE(moved.wait(2000));
        settle();
        SCOPED_TRACE(player->playbackPosition());
        const QImage onScreen = host.screen()->grabWindow(host.winId()).toImage().copy(area)
                                    .convertToFormat(QImage::Format_RGB32);
        recorder.on = false;
        const QImage whole = host.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        recorder.on = true;
        ASSERT_EQ(onScreen.size(), whole.size());
        EXPECT_EQ(onScreen, whole);
        const QRectF band = compact->bandRect();
        const QPoint playhead(int(band.left() + band.width() * compact->model()->playbackFraction()),
                              int(band.center().y()));
        EXPECT_EQ(onScreen.pixelColor(playhead), compact->palette().color(QPalette::Highlight));
    };
    // A pixel and a half, longer steps, one into the next second, then a jump back.
    for (qint64 frames : {441, 4410, 13230, 30000, 8820}) {
        outputs.latest()->advance(frames);
        check();
    }
    player->seek(0.3);
    outputs.latest()->advance(441);
    check();
    const QImage screen = host.screen()->grabWindow(host.winId()).toImage();
    // The look is the one asked for: the label's text is light only in the dark look.
    EXPECT_EQ(secondaryColor().lightness() > 128, GetParam() == Theme::dark);
    saveImage(screen, GetParam() == Theme::dark ? "compact-playing-on-screen-dark" : "compact-playing-on-screen");
    // Besides the label, no paint was wider than the span the playhead crossed since the last.
    ASSERT_GE(recorder.paints.size(), 6u);
    const QRegion label = compact->timeLabelRect().adjusted(-1, -1, 1, 1);
    double before = start;
    for (const auto& [position, region] : recorder.paints) {
        const double crossed = compact->bandRect().width() * std::abs(position - before) / player->duration();
        EXPECT_LE((region - label).boundingRect().width(), crossed + 6) << position;
        before = position;
    }
    compact->setParent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Looks, ThemedSamplePlayerTest, ::testing::Values(Theme::light, Theme::dark), themeName);

// The compact player keeps its panel and envelope as images between paints. After each change
// they are made from (size, accent, text colour, waveform, the device's scale and sub-pixel
// offset) it draws what a player made afresh for that one picture draws, byte for byte. Each
// change is first drawn on screen, then rendered at the scale it was last drawn at, so a layer
// the change leaves stale is what gets drawn.
TEST_F(SamplePlayerViewTest, KeptLayersFollowWhatTheyAreMadeFrom)
{
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(2.0);
    spec.signal = AudioFixtures::Signal::click;
    spec.amplitude = 0.9f;
    spec.clickLength = 15000;
    spec.clickPositions = {0, 30000, 60000};
    const QString hitsPath = sandbox.path("Library/hits.wav");
    ASSERT_TRUE(AudioFixtures::write(hitsPath, spec));
    const SamplePtr hits = Sample::create(hitsPath, library);
    hits->setDuration(2.0);

    auto compact = view(first);
    compact->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->model()->isLoadingWaveform(); }, 10000));
    auto play = [&](const SamplePtr& sample) {
        player->play(sample);
        settle();
        outputs.latest()->advance(30000);
        settle();
    };
    play(first);
    const QPalette appPalette = QApplication::palette();
    auto render = [](QWidget& widget, double ratio, QPoint offset) {
        const QSize size = widget.size() + QSize(2, 2);
        QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        // The player itself: its play button's icon keeps the colour it was made in.
        widget.render(&image, offset, {}, {});
        return image;
    };
    // As on screen, then at twice the scale, then at 1.5 whole and half a device pixel off, then
    // as on screen again (the next change is first drawn at that scale).
    const std::pair<double, QPoint> placements[] = {{1, {0, 0}}, {2, {0, 0}}, {1.5, {0, 0}}, {1.5, {1, 1}}, {1, {0, 0}}};
    // Never shown, so that its first paint is the picture compared.
    auto fresh = [&](double ratio, QPoint offset) {
        auto made = view(compact->model()->sample());
        made->resize(compact->size());
        made->setPalette(compact->palette());
        made->model()->appear();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !made->model()->isLoadingWaveform(); }, 10000));
        const QImage image = render(*made, ratio, offset);
        made->model()->disappear();
        return image;
    };
    auto expectAsFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        settle();
        for (const auto& [ratio, offset] : placements) {
            SCOPED_TRACE(ratio);
            const QImage expected = fresh(ratio, offset);
            EXPECT_EQ(render(*compact, ratio, offset), expected);
        }
    };
    expectAsFresh("first drawn");
    compact->resize(260, SamplePlayerView::panelHeight);
    expectAsFresh("narrower");
    QPalette accent = compact->palette();
    accent.setColor(QPalette::Highlight, QColor(200, 40, 90));
    compact->setPalette(accent);
    expectAsFresh("another accent");
    QPalette text = appPalette;
    text.setColor(QPalette::WindowText, QColor(40, 90, 20));
    QApplication::setPalette(text);
    // Kept until the end: putting it back would remake the layers before the next step.
    const std::unique_ptr<const QPalette, void (*)(const QPalette*)> restore(
        &appPalette, [](const QPalette* palette) { QApplication::setPalette(*palette); });
    expectAsFresh("another text colour");
    compact->setSample(hits, sounds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->model()->isLoadingWaveform(); }, 10000));
    play(hits);
    expectAsFresh("another waveform");
    // The played part follows the position without new layers, in the same images.
    outputs.latest()->advance(20000);
    expectAsFresh("played further");
}

TEST_F(SamplePlayerViewTest, LoadingLoadedPlayingAndFailedStates)
{
    // Four decaying hits, so that the drawn envelope has a shape to look at.
    AudioFixtures::Spec hits = AudioFixtures::Spec::seconds(2.0);
    hits.signal = AudioFixtures::Signal::click;
    hits.amplitude = 0.9f;
    hits.clickLength = 15000;
    hits.clickPositions = {0, 22050, 44100, 66150};
    ASSERT_TRUE(AudioFixtures::write(first->url(), hits));
    first->setCuePoints({CuePoint{1, 0, {}, {}, 0.5}, CuePoint{2, 0, {}, {}, 1.25}});
    auto compact = view(first);
    {
        // Held, the load cannot end before the loading state is looked at.
        PoolGate gate(BackgroundPools::waveforms());
        compact->show();
        ASSERT_TRUE(compact->model()->isLoadingWaveform());
        EXPECT_FALSE(compact->playButton()->isVisible());
    }
    // Painting hands work to the pool the gate held, so the picture is drawn once the gate is
    // open. The load's outcome reaches the model only through the event loop, which does not
    // run in between: the picture shows the loading state.
    saveRenderAsItStands(*compact, "compact-loading");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->model()->isLoadingWaveform(); }, 10000));
    EXPECT_TRUE(compact->playButton()->isVisible());
    EXPECT_EQ(compact->bandRect(), QRectF(4, 4 + 112 * 0.35 / 2, 292, 112 * 0.65));
    EXPECT_EQ(compact->timeLabelRect().right(), 300 - 4 - 4 - 1);
    saveRender(*compact, "compact-loaded");

    // A click on the waveform starts the sample; the button then pauses it.
    QTest::mouseClick(compact.get(), Qt::LeftButton, {}, QPoint(150, 60));
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(player->currentSample(), first);
    player->seek(0.8);
    EXPECT_EQ(compact->playButton()->property("symbol").toString(), "pause.fill");
    saveRender(*compact, "compact-playing");
    QTest::mouseClick(compact->playButton(), Qt::LeftButton);
    EXPECT_TRUE(player->isPaused());

    const QString broken = sandbox.path("Library/broken.wav");
    ASSERT_TRUE(AudioFixtures::writeBytes(broken, "RIFF\x04\0\0\0WAVEjunk"));
    testing::internal::CaptureStdout();
    compact->setSample(Sample::create(broken, library), sounds);
    EXPECT_TRUE(QTest::qWaitFor([&] { return compact->model()->waveformError().has_value(); }, 10000));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(compact->playButton()->isVisible());
    saveRender(*compact, "compact-error");
}

} // namespace

} // namespace player_views_test
