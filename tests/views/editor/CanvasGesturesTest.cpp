#include "EditorViewSupport.h"

#include "views/editor/WaveformEditorState.h"
#include "views/editor/canvas/CueMarkerWithLabel.h"
#include "views/editor/canvas/OverviewStrip.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/EditorControlRow.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

QStringList actionTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// A 4-second stereo loop with cue points at 1 s and 3 s, open in the editor (the canvas is
// 696 points wide: 174 points a second at zoom 1).
class CanvasGesturesTest : public EditorViewTest {
protected:
    QString file = hitsWav("loop.wav", 4.0, 2,
                           {CuePoint{7, quint32(hitRate), std::nullopt, std::nullopt, std::nullopt},
                            CuePoint{9, quint32(3 * hitRate), std::nullopt, std::nullopt, std::nullopt}});
    SamplePtr sample = analysedFile(file);

    void SetUp() override { open(sample); }

    WaveformCanvas* canvas() const { return view->canvas(); }

    // A press at `from`, moves in `steps` even steps to `to` and a release there, all with
    // `modifiers` held.
    void drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, int steps = 4)
    {
        QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = QPointF(from) + QPointF(to - from) * (double(i) / steps);
            QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
    }

    void wheel(QWidget* widget, QPoint at, QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(QPointF(at), widget->mapToGlobal(QPointF(at)), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

    // Zooms and scrolls to the start.
    void zoomTo(double zoom)
    {
        state().viewport().setZoomLevel(zoom);
        state().viewport().applyZoomSlider();
        state().viewport().setScrollOffset(0);
        settle();
    }

    // The fraction of the content under canvas x.
    double fractionAt(double x) const { return (x + state().viewport().scrollOffset()) / canvas()->contentWidth(); }
};

TEST_F(CanvasGesturesTest, AClickParksThePlayheadAndADragSelects)
{
    ASSERT_EQ(canvas()->width(), 696);
    const double pixel = 1.0 / 696;

    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvasPoint(1.5));
    ASSERT_TRUE(state().playheadPosition());
    EXPECT_NEAR(*state().playheadPosition(), 1.5 / 4, pixel);
    EXPECT_EQ(player->pendingStartPosition(), state().playheadPosition());

    // Dragged from right to left: the raw ends keep their order, the player gets them sorted.
    state().selection().setSelectedSliceIndex(1);
    drag(canvas(), canvasPoint(3.5), canvasPoint(2.0));
    EXPECT_NEAR(*state().selection().selectionStart(), 3.5 / 4, pixel);
    EXPECT_NEAR(*state().selection().selectionEnd(), 2.0 / 4, pixel);
    ASSERT_TRUE(player->selectionRange());
    EXPECT_NEAR(player->selectionRange()->start, 0.5, pixel);
    EXPECT_NEAR(player->selectionRange()->end, 0.875, pixel);
    EXPECT_EQ(state().selection().selectedSliceIndex(), std::nullopt);
    EXPECT_FALSE(state().selection().isDraggingSelection());

    // Shift keeps the selection on a click; a plain click clears it.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, canvasPoint(0.5));
    EXPECT_TRUE(player->selectionRange());
    EXPECT_NEAR(*state().playheadPosition(), 0.5 / 4, pixel);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvasPoint(1.0));
    EXPECT_FALSE(player->selectionRange());
    EXPECT_EQ(state().selection().selectionStart(), std::nullopt);

    // Three points of travel are still a click, four make a selection.
    drag(canvas(), QPoint(300, 60), QPoint(303, 60));
    EXPECT_FALSE(player->selectionRange());
    EXPECT_NEAR(*state().playheadPosition(), 303.0 / 696, 1e-9);
    drag(canvas(), QPoint(300, 60), QPoint(304, 60));
    ASSERT_TRUE(player->selectionRange());
    EXPECT_NEAR(player->selectionRange()->end - player->selectionRange()->start, 4.0 / 696, 1e-9);

    // Beyond the end of the content the selection stops at the end.
    drag(canvas(), QPoint(600, 60), QPoint(900, 60));
    EXPECT_DOUBLE_EQ(player->selectionRange()->end, 1.0);
}

TEST_F(CanvasGesturesTest, AltClickAddsACuePointAndAltDragPans)
{
    const double offsetBefore = state().viewport().scrollOffset();
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvasPoint(1.5));
    const auto parked = state().playheadPosition();

    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::AltModifier, canvasPoint(2.0));
    const QList<CuePoint> cues = state().cues().effectiveCuePoints();
    ASSERT_EQ(cues.size(), 3);
    EXPECT_NEAR(*cues[1].timePosition, 2.0, 4.0 / 696);
    EXPECT_EQ(state().cues().cueUndoStack().size(), 1);
    EXPECT_EQ(state().cues().cueUndoStack()[0].actionName, "Add Cue Point");
    EXPECT_EQ(state().playheadPosition(), parked);
    EXPECT_EQ(state().viewport().scrollOffset(), offsetBefore);

    // Panning: the whole translation again on every move, to the right toward the start.
    zoomTo(4);
    drag(canvas(), QPoint(400, 60), QPoint(300, 60), Qt::AltModifier);
    // Moves of −25, −50, −75 and −100 points pan by half of each.
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 125);
    EXPECT_FALSE(state().viewport().isDraggingScroll());
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 3);
    drag(canvas(), QPoint(300, 60), QPoint(600, 60), Qt::AltModifier, 2);
    EXPECT_EQ(state().viewport().scrollOffset(), 0);

    // An Alt-drag released within 5 points of its press is an Alt-click.
    drag(canvas(), QPoint(200, 60), QPoint(204, 60), Qt::AltModifier);
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 4);
}

TEST_F(CanvasGesturesTest, SpliceAtPlayheadInTheEditMenuAddsTheCueWhereThePlayheadIs)
{
    // Alt-click may never arrive where the window manager takes it: the waveform names the
    // menu command that always does.
    EXPECT_TRUE(canvas()->toolTip().contains("Alt-click"));
    EXPECT_TRUE(canvas()->toolTip().contains("Edit ▸ Splice at Playhead"));
    const auto spliceFromTheMenu = [&] {
        QMenu* menu = view->controlRow()->editMenu();
        emit menu->aboutToShow();
        const QList<QAction*> actions = menu->actions();
        const auto splice = std::find_if(actions.cbegin(), actions.cend(),
                                         [](QAction* action) { return action->text() == "Splice at Playhead"; });
        ASSERT_NE(splice, actions.cend());
        (*splice)->trigger();
    };
    // The cue added last, and where its marker's line stands.
    const auto added = [&] {
        const QList<CuePoint> cues = state().cues().effectiveCuePoints();
        for (int i = 0; i < cues.size(); ++i)
            if (cues[i].id != 7 && cues[i].id != 9)
                return std::make_pair(cues[i], canvas()->cueMarkerX(i));
        ADD_FAILURE() << "no cue point was added";
        return std::make_pair(CuePoint{}, 0.0);
    };

    // A playhead parked by a click.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(250, 60));
    const double parked = 250.0 / 696;
    ASSERT_NEAR(state().effectivePlayheadPosition(), parked, 1e-9);
    spliceFromTheMenu();
    const auto [cue, x] = added();
    EXPECT_EQ(cue.sampleOffset, quint32(parked * 4.0 * hitRate));
    EXPECT_NEAR(*cue.timePosition, parked * 4.0, 1e-9);
    EXPECT_NEAR(x, 250, 1e-6);
    EXPECT_EQ(state().cues().cueUndoStack().last().actionName, "Add Cue Point");
    state().cues().undoCueEdit();

    // While the sample plays, the playhead is the player's.
    player->play(sample);
    ASSERT_TRUE(player->isPlaying());
    QSignalSpy moved(player.get(), &AudioPlayer::playbackPositionChanged);
    outputs.latest()->advance(outputs.latest()->format().sampleRate * 3 / 2);
    ASSERT_TRUE(moved.wait(2000));
    const double position = player->playbackPosition();
    ASSERT_GT(position, 1.0);
    spliceFromTheMenu();
    const auto [played, playedX] = added();
    EXPECT_NEAR(*played.timePosition, position, 1e-6);
    EXPECT_NEAR(double(played.sampleOffset), position * hitRate, 1.0);
    EXPECT_NEAR(playedX,
                state().effectivePlayheadPosition() * canvas()->contentWidth() - state().viewport().scrollOffset(),
                1e-6);
}

TEST_F(CanvasGesturesTest, MarkersAtTheEndsShowWholeAndLeaveTheTimesReadable)
{
    // Cue points at the very start and the very end.
    state().cues().addCuePoint(false, 0);
    state().cues().addCuePoint(false, 4.0);
    settle();
    const QList<CuePoint> cues = state().cues().effectiveCuePoints();
    ASSERT_EQ(cues.size(), 4);
    const QRectF canvasRect = QRectF(canvas()->rect());
    const QRectF start = canvas()->timeLabelRect(false);
    const QRectF end = canvas()->timeLabelRect(true);
    for (const int index : {0, 3}) {
        const QRectF marker = canvas()->cueMarkerFrame(index);
        EXPECT_TRUE(canvasRect.contains(marker)) << index;
        EXPECT_FALSE(marker.intersects(start) || marker.intersects(end)) << index;
        // Where it is drawn, it answers the pointer.
        EXPECT_EQ(canvas()->cueAt(marker.center()), cues[index].id) << index;
    }
    // Any marker stays clear of the time labels.
    EXPECT_FALSE(canvas()->cueMarkerFrame(1).intersects(start));
    // The first marker is drawn where it stands: a yellow pixel inside the canvas's left edge.
    const QImage painted = canvas()->grab().toImage();
    const QRect head = canvas()->cueMarkerFrame(0).toAlignedRect().intersected(canvas()->rect());
    int yellow = 0;
    for (int y = head.top(); y <= head.bottom(); ++y)
        for (int x = head.left(); x <= head.right(); ++x)
            if (const QColor c = painted.pixelColor(x * painted.width() / canvas()->width(),
                                                    y * painted.height() / canvas()->height());
                c.red() > 200 && c.green() > 160 && c.blue() < 80)
                ++yellow;
    EXPECT_GT(yellow, 20);
}

// The labels' sizes are measured once per font: a larger font makes them, and the markers'
// room below them, larger at once.
TEST_F(CanvasGesturesTest, TimeLabelsFollowTheCanvasFont)
{
    state().cues().addCuePoint(false, 1.0);
    settle();
    const QRectF before = canvas()->timeLabelRect(true);
    const double markerTop = canvas()->cueMarkerFrame(0).top();
    QFont larger = canvas()->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    canvas()->setFont(larger);
    const QRectF after = canvas()->timeLabelRect(true);
    EXPECT_GT(after.width(), before.width() * 1.5);
    EXPECT_GT(after.height(), before.height() * 1.5);
    EXPECT_GT(canvas()->cueMarkerFrame(0).top(), markerTop);
    EXPECT_EQ(after.right(), before.right());
}

TEST_F(CanvasGesturesTest, CueMarkersDragWithoutUndoAndDeleteFromTheirMenu)
{
    const double x = canvas()->cueMarkerX(0);
    const double halfWidth = CueMarkerWithLabel{1, false}.frame(x, 120).width() / 2;
    // The marker answers 8 points beyond its frame.
    const QPoint grip(int(x + halfWidth + 7), 60);
    ASSERT_EQ(canvas()->cueAt(grip), 7u);
    EXPECT_EQ(canvas()->cueAt(QPoint(int(x + halfWidth + 10), 60)), std::nullopt);

    std::optional<quint32> draggedDuring;
    QObject::connect(&state().cues(), &CueDocument::editedCuePointsChanged, &state(),
                     [&] { draggedDuring = state().cues().draggingCuePointID(); });
    drag(canvas(), grip, grip + QPoint(87, 0));
    EXPECT_EQ(draggedDuring, 7u);
    EXPECT_EQ(state().cues().draggingCuePointID(), std::nullopt);
    EXPECT_NEAR(*state().cues().effectiveCuePoints()[0].timePosition, 1.5, 1e-9);
    EXPECT_TRUE(state().cues().cueUndoStack().isEmpty());
    // The sample keeps its own cue points until the edit is saved.
    EXPECT_EQ(sample->cuePoints()[0].sampleOffset, quint32(hitRate));

    // A marker pressed and let go without moving is a click on the waveform there.
    const double moved = canvas()->cueMarkerX(0);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(int(moved + 2), 60));
    EXPECT_NEAR(*state().playheadPosition(), (moved + 2) / 696, 1e-3);

    const std::unique_ptr<QMenu> markerMenu = canvas()->contextMenuAt(QPointF(moved, 60));
    ASSERT_EQ(actionTitles(*markerMenu), QStringList{"Delete Cue Point"});
    markerMenu->actions().first()->trigger();
    ASSERT_EQ(state().cues().effectiveCuePoints().size(), 1);
    EXPECT_EQ(state().cues().effectiveCuePoints()[0].id, 9u);
    EXPECT_EQ(state().cues().cueUndoStack().size(), 1);
    EXPECT_EQ(state().cues().cueUndoStack()[0].actionName, "Delete Cue Point");

    // Elsewhere the menu holds the edit commands.
    const std::unique_ptr<QMenu> editMenu = canvas()->contextMenuAt(canvasPoint(2.0));
    const QStringList titles = actionTitles(*editMenu);
    EXPECT_EQ(titles.first(), "Splice");
    EXPECT_TRUE(titles.contains("Fade Out (Logarithmic)"));
    EXPECT_EQ(titles.last(), "New Sample via Copy");
}

TEST_F(CanvasGesturesTest, WheelPansAndZoomKeepsThePointsUnderThePointer)
{
    zoomTo(2);
    wheel(canvas(), QPoint(300, 60), QPoint(0, -10), QPoint(0, -120));
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 20);
    // A wheel without precise deltas: ten points a line, one line a notch.
    wheel(canvas(), QPoint(300, 60), QPoint(), QPoint(0, -240));
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 60);
    // Over the control row the wheel does nothing to the waveform.
    wheel(view->controlRow(), QPoint(300, 10), QPoint(0, -10), QPoint(0, -120));
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 60);

    // Ctrl with the wheel zooms one step about the pointer.
    const double under = fractionAt(100);
    wheel(canvas(), QPoint(100, 60), QPoint(0, -3), QPoint(0, -120), Qt::ControlModifier);
    EXPECT_NEAR(state().viewport().zoomLevel(), 2.2, 1e-9);
    EXPECT_NEAR(fractionAt(100), under, 1e-9);

    // Spreading two fingers zooms in, about the pointer as well.
    const double pinched = fractionAt(500);
    QNativeGestureEvent spread(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(500, 60),
                               QPointF(500, 60), canvas()->mapToGlobal(QPointF(500, 60)), 0.1, QPointF(), 1);
    QApplication::sendEvent(canvas(), &spread);
    EXPECT_NEAR(state().viewport().zoomLevel(), 2.42, 1e-9);
    EXPECT_NEAR(fractionAt(500), pinched, 1e-9);
}

TEST_F(CanvasGesturesTest, TheOverviewStripScrollsTheViewAndTheViewFollowsPlayback)
{
    EXPECT_FALSE(view->overviewStrip()->isVisible());
    zoomTo(2);
    OverviewStrip* strip = view->overviewStrip();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_NEAR(strip->windowRect().width(), strip->width() / 2.0, 1e-9);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(strip->width() - 1, 12));
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 696);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(strip->width() - 1, 12));
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(0, 12));
    EXPECT_EQ(state().viewport().scrollOffset(), 0);
    zoomTo(500);
    EXPECT_EQ(strip->windowRect().width(), OverviewStrip::smallestWindow);

    // Playing this sample: once the playhead leaves the view's central band it is centred.
    zoomTo(4);
    player->setCurrentSample(sample);
    player->setDuration(4);
    player->setIsPlaying(true);
    player->setPlaybackPosition(3.0);
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 0.75 * 4 * 696 - 348);
    player->setIsPlaying(false);
}

} // namespace
