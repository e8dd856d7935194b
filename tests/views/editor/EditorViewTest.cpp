#include "EditorViewSupport.h"

#include "views/TextFit.h"
#include "views/ViewRender.h"
#include "views/common/TextEditingState.h"
#include "views/common/widgets/TimeReadout.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/canvas/OverviewStrip.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/EditorControlRow.h"
#include "views/editor/controls/UnsavedChangesBarView.h"
#include "views/editor/slices/SliceLabelTextField.h"
#include "views/editor/slices/SliceListModel.h"
#include "views/editor/slices/SliceListView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

QStringList titles(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// A 4-second stereo loop with cue points at 1 s ("Kick") and 3 s, open in the editor: slices
// Intro, Kick and Slice 2.
class EditorViewWidgetsTest : public EditorViewTest {
protected:
    QString file = hitsWav("loop.wav", 4.0, 2,
                           {CuePoint{7, quint32(hitRate), QStringLiteral("Kick"), std::nullopt, std::nullopt},
                            CuePoint{9, quint32(3 * hitRate), std::nullopt, std::nullopt, std::nullopt}});
    SamplePtr sample = analysedFile(file);

    void SetUp() override
    {
        TextEditingState::shared().setIsEditing(false);
        open(sample);
    }

    EditorControlRow* row() const { return view->controlRow(); }
    SliceListView* list() const { return view->sliceList(); }

    void clickRow(int sliceIndex, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->rowRect(sliceIndex).center());
    }
    // Double-clicks a row's label and waits for its field to take the focus.
    SliceLabelTextField* openLabel(int sliceIndex)
    {
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, list()->rowRect(sliceIndex).center());
        settle();
        return list()->labelField();
    }
    QString labelOfSlice(int index) const { return state().computeSlices()[index].label; }
};

TEST_F(EditorViewWidgetsTest, ControlRowShowsTheZoomAndItsLimits)
{
    struct Help {
        QWidget* control;
        const char* text;
    };
    const std::vector<Help> help{
        {row()->zoomOutButton(), "Zoom out"},
        {row()->zoomInButton(), "Zoom in"},
        {row()->fitButton(), "Fit to view"},
        {row()->centerButton(), "Center on playhead"},
        {row()->editMenuButton(), "Edit sample: splice, cut, crop, fade"},
        {row()->transientsMenuButton(), "Auto-detect transients and add splice points"},
        {row()->playSelectionButton(), "Play selection"},
        {row()->clearSelectionButton(), "Clear selection"},
    };
    for (const Help& h : help)
        EXPECT_EQ(h.control->toolTip(), h.text);

    // Zoomed out: no overview, no window length, nothing further to zoom out.
    EXPECT_EQ(row()->zoomLabel()->text(), "100%");
    EXPECT_FALSE(row()->zoomOutButton()->isEnabled());
    EXPECT_TRUE(row()->zoomInButton()->isEnabled());
    EXPECT_FALSE(row()->windowLabel()->isVisible());
    EXPECT_FALSE(view->overviewStrip()->isVisible());

    // "=" zooms in: the slider follows without acting again, the overview strip appears.
    QTest::keyClick(view.get(), Qt::Key_Equal, {}, 0);
    EXPECT_EQ(row()->zoomLabel()->text(), "150%");
    EXPECT_EQ(row()->zoomSlider()->value(),
              int(std::lround(state().viewport().zoomSliderValue() * EditorControlRow::sliderSteps)));
    EXPECT_DOUBLE_EQ(state().viewport().lastAppliedZoom(), state().viewport().zoomLevel());
    EXPECT_TRUE(view->overviewStrip()->isVisible());
    EXPECT_EQ(row()->windowLabel()->text(), "(2.67s)");
    QTest::keyClick(view.get(), Qt::Key_Minus);
    EXPECT_EQ(row()->zoomLabel()->text(), "100%");

    // The user's slider: all the way up is 500-fold, 4 s / 500 in the window.
    row()->zoomSlider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_NEAR(state().viewport().zoomLevel(), 500, 1e-9);
    EXPECT_DOUBLE_EQ(state().viewport().lastAppliedZoom(), state().viewport().zoomLevel());
    EXPECT_EQ(row()->zoomLabel()->text(), "50000%");
    EXPECT_EQ(row()->windowLabel()->text(), "(8ms)");
    EXPECT_FALSE(row()->zoomInButton()->isEnabled());
    QTest::mouseClick(row()->fitButton(), Qt::LeftButton);
    EXPECT_EQ(state().viewport().zoomLevel(), 1);
}

// The position moves at every poll while playing; the row's time follows it, and a row hidden
// meanwhile (the collapsed panel) shows the latest time when it comes back.
TEST_F(EditorViewWidgetsTest, ControlRowTimeFollowsThePlayingPositionAlsoAfterBeingHidden)
{
    player->setCurrentSample(sample);
    player->setDuration(4.0);
    player->setIsPlaying(true);
    player->setPlaybackPosition(1.25);
    EXPECT_EQ(row()->timeLabel()->text(), "0:01.250");
    view->hide();
    player->setPlaybackPosition(2.5);
    view->show();
    EXPECT_TRUE(row()->timeLabel()->isVisible());
    EXPECT_EQ(row()->timeLabel()->text(), "0:02.500");
    player->setIsPlaying(false);
}

// The row's dividers (before Edit, before the selection) are drawn only by repaints that reach
// them: a repaint of any part, such as the time at every frame while playing, leaves that part
// as a whole repaint draws it.
TEST_F(EditorViewWidgetsTest, ControlRowRepaintsOfAnyPartDrawWhatAWholeRepaintDraws)
{
    select(*player, 0.25, 0.5);
    state().setPlayheadPosition(0.375);
    settle();
    EditorControlRow* bar = row();
    auto render = [&](const QRegion& region) {
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bar->render(&image, region.boundingRect().topLeft(), region);
        return image;
    };
    const QImage whole = render(QRegion(bar->rect()));

    // The dividers: the columns no child covers that differ from the background at mid-height.
    const int middle = EditorControlRow::paddingTop + (bar->height() - EditorControlRow::paddingTop) / 2;
    std::vector<int> dividers;
    for (int x = 0; x < bar->width(); ++x) {
        const bool covered = std::any_of(bar->children().begin(), bar->children().end(), [&](QObject* child) {
            auto* widget = qobject_cast<QWidget*>(child);
            return widget && widget->isVisible() && widget->geometry().contains(x, middle);
        });
        if (!covered && whole.pixel(x, middle) != whole.pixel(0, middle))
            dividers.push_back(x);
    }
    ASSERT_EQ(dividers.size(), 2u);
    EXPECT_LT(dividers[0], bar->editMenuButton()->x());
    EXPECT_GT(dividers[1], bar->timeLabel()->geometry().right());
    EXPECT_LT(dividers[1], bar->selectionLabel()->x());

    const QRect time = bar->timeLabel()->geometry();
    for (const QRect& part : {time, QRect(dividers[0], 0, 1, bar->height()), QRect(dividers[1] - 3, middle, 7, 2),
                              QRect(0, 0, bar->width() / 2, bar->height())}) {
        const QImage partial = render(QRegion(part));
        EXPECT_EQ(partial.copy(part), whole.copy(part)) << part.x() << "," << part.y() << " " << part.width();
    }
}

TEST_F(EditorViewWidgetsTest, ControlRowShowsThePlayheadTheSelectionAndTheMenus)
{
    EXPECT_FALSE(row()->timeLabel()->isVisible());
    EXPECT_FALSE(row()->selectionLabel()->isVisible());
    state().setPlayheadPosition(0.375);
    EXPECT_TRUE(row()->timeLabel()->isVisible());
    EXPECT_EQ(row()->timeLabel()->text(), "0:01.500");

    // The Edit menu's selection commands wait for a selection.
    auto editMenu = [&] {
        emit row()->editMenu()->aboutToShow();
        QMap<QString, bool> enabled;
        for (const QAction* action : row()->editMenu()->actions())
            if (!action->isSeparator())
                enabled[action->text()] = action->isEnabled();
        return enabled;
    };
    EXPECT_EQ(titles(*row()->editMenu()).size(), 0);
    QMap<QString, bool> items = editMenu();
    EXPECT_TRUE(items["Splice at Playhead"]);
    EXPECT_TRUE(items["Split at Playhead"]);
    EXPECT_FALSE(items["Crop to Selection"]);
    EXPECT_FALSE(items["Fade In (Linear)"]);
    select(*player, 0.25, 0.5);
    items = editMenu();
    EXPECT_TRUE(items["Crop to Selection"]);
    EXPECT_TRUE(items["New Sample via Copy"]);
    EXPECT_EQ(titles(*row()->transientsMenu()), (QStringList{"Normal Sensitivity", "High Sensitivity"}));

    ASSERT_TRUE(row()->selectionLabel()->isVisible());
    EXPECT_EQ(row()->selectionLabel()->text(), "0:01.000 - 0:02.000");
    EXPECT_EQ(row()->playSelectionButton()->property("symbol"), "play.fill");
    QTest::mouseClick(row()->playSelectionButton(), Qt::LeftButton);
    EXPECT_TRUE(player->isPlayingSlice());
    EXPECT_EQ(row()->playSelectionButton()->property("symbol"), "pause.fill");
    // While this sample plays, the time is the player's.
    EXPECT_EQ(row()->timeLabel()->text(), "0:01.000");
    QTest::mouseClick(row()->clearSelectionButton(), Qt::LeftButton);
    EXPECT_FALSE(player->selectionRange());
    EXPECT_FALSE(row()->selectionLabel()->isVisible());
}

TEST_F(EditorViewWidgetsTest, TheControlRowGivesWayInANarrowPanelButNeverCutsAButton)
{
    state().setPlayheadPosition(0.375);
    select(*player, 0.25, 0.5);
    // The editor as wide as at the window's first size (460) and least size (408).
    for (const int width : {720, 460, 408}) {
        view->resize(width, 300);
        settle();
        EXPECT_EQ(cutOffOrOverlapping(*row()).join('\n'), "") << width;
        QList<QWidget*> shown;
        for (QWidget* child : row()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown << child;
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(row()->rect().contains(shown[i]->geometry())) << width << " " << i;
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << width << " " << i << " " << j;
        }
        for (QWidget* kept : {static_cast<QWidget*>(row()->zoomOutButton()), static_cast<QWidget*>(row()->zoomInButton()),
                              static_cast<QWidget*>(row()->zoomLabel()), static_cast<QWidget*>(row()->editMenuButton()),
                              static_cast<QWidget*>(row()->selectionLabel()),
                              static_cast<QWidget*>(row()->playSelectionButton()),
                              static_cast<QWidget*>(row()->clearSelectionButton())})
            EXPECT_TRUE(kept->isVisible()) << width << " " << kept->metaObject()->className();
        saveRender(*view, "editor-row-" + QString::number(width));
    }
    // At the first size the playhead's time still shows.
    view->resize(460, 300);
    settle();
    EXPECT_TRUE(row()->timeLabel()->isVisible());
    EXPECT_EQ(row()->timeLabel()->text(), "0:01.500");

    // What left the row is in the Edit menu, and works from there.
    EXPECT_FALSE(row()->transientsMenuButton()->isVisible());
    EXPECT_FALSE(row()->fitButton()->isVisible());
    emit row()->editMenu()->aboutToShow();
    const QStringList items = titles(*row()->editMenu());
    EXPECT_TRUE(items.contains("Transients") && items.contains("Fit to view") && items.contains("Center on playhead"))
        << items.join(", ").toStdString();
    EXPECT_EQ(items.first(), "Splice"); // the edit commands come first, as they were
    state().viewport().setZoomLevel(4);
    state().viewport().applyZoomSlider();
    for (QAction* action : row()->editMenu()->actions())
        if (action->text() == "Fit to view")
            action->trigger();
    EXPECT_EQ(state().viewport().zoomLevel(), 1);

    // With room again the row takes them back.
    view->resize(720, 300);
    settle();
    EXPECT_TRUE(row()->transientsMenuButton()->isVisible());
    EXPECT_TRUE(row()->fitButton()->isVisible());
    emit row()->editMenu()->aboutToShow();
    EXPECT_FALSE(titles(*row()->editMenu()).contains("Transients"));
}

TEST_F(EditorViewWidgetsTest, TheBarOffersWhatIsUnsaved)
{
    UnsavedChangesBarView* bar = view->canvas()->unsavedChangesBar();
    EXPECT_FALSE(bar->isVisible());

    QTest::mouseClick(view->canvas(), Qt::LeftButton, Qt::AltModifier, canvasPoint(2.0));
    QTest::mouseClick(view->canvas(), Qt::LeftButton, Qt::AltModifier, canvasPoint(2.5));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->messageLabel()->text(), "Cues modified");
    EXPECT_TRUE(bar->undoButton()->isVisible() && bar->undoButton()->isEnabled());
    EXPECT_FALSE(bar->redoButton()->isEnabled());
    // It sits in the waveform area's bottom trailing corner.
    EXPECT_EQ(bar->geometry().bottomRight(), view->canvas()->rect().bottomRight());
    QTest::mouseClick(bar->undoButton(), Qt::LeftButton);
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 3);
    EXPECT_TRUE(bar->redoButton()->isEnabled());
    QTest::mouseClick(bar->discardButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());

    select(*player, 0.0, 0.25);
    state().commands().perform(EditCommand::fadeInLinear);
    finish(state());
    waitLoaded();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->messageLabel()->text(), "Audio modified");
    EXPECT_FALSE(bar->undoButton()->isVisible());
    saveRender(*view, "editor-audio-modified");
    QTest::mouseClick(bar->saveButton(), Qt::LeftButton);
    finish(state());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(sample->contentVersion(), 1);

    // A failure with nothing pending: its reason alone, inside the waveform, until dismissed.
    select(*player, 0.0, 1.0);
    state().commands().perform(EditCommand::cutSelection);
    finish(state());
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->messageLabel()->text(), "Cut failed: Could not read file: Cannot cut entire file");
    EXPECT_FALSE(bar->saveButton()->isVisible());
    EXPECT_EQ(bar->discardButton()->text(), "Dismiss");
    EXPECT_TRUE(view->canvas()->rect().contains(bar->geometry()));
    EXPECT_TRUE(bar->rect().contains(bar->messageLabel()->geometry()));
    EXPECT_LE(bar->messageLabel()->geometry().right(), bar->discardButton()->geometry().left());
    saveRender(*view, "editor-command-failed");
    QTest::mouseClick(bar->discardButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(EditorViewWidgetsTest, SliceRowsSelectPlayAndDelete)
{
    ASSERT_TRUE(view->sliceHeader()->isVisible());
    EXPECT_EQ(view->sliceHeader()->text(), "Slices");
    ASSERT_EQ(list()->sliceModel()->rowCount(), 3);

    // What the rows are drawn from: the list model's roles.
    const auto role = [&](int row, SliceListModel::Role which) { return list()->sliceModel()->index(row).data(which); };
    clickRow(1);
    EXPECT_EQ(state().selection().selectedSliceIndex(), 1);
    EXPECT_TRUE(role(1, SliceListModel::SelectedRole).toBool());
    EXPECT_FALSE(role(0, SliceListModel::SelectedRole).toBool());
    const QString stopped = role(1, SliceListModel::PlaySymbolRole).toString();
    ASSERT_TRUE(player->selectionRange());
    EXPECT_DOUBLE_EQ(player->selectionRange()->start, 0.25);
    EXPECT_DOUBLE_EQ(player->selectionRange()->end, 0.75);

    const QPoint play = list()->playButtonRect(1).center();
    EXPECT_EQ(list()->toolTipAt(play), "Play slice");
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, play);
    EXPECT_TRUE(player->isPlaying() && player->isPlayingSlice());
    EXPECT_EQ(list()->toolTipAt(play), "Pause slice");
    EXPECT_NE(role(1, SliceListModel::PlaySymbolRole).toString(), stopped);
    EXPECT_EQ(role(0, SliceListModel::PlaySymbolRole).toString(), stopped);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, play);
    EXPECT_TRUE(player->isPaused());

    // The intro has no cue point: no delete button, no menu, no label editor.
    EXPECT_TRUE(list()->deleteButtonRect(0).isEmpty());
    EXPECT_EQ(list()->contextMenuForRow(0), nullptr);
    EXPECT_EQ(openLabel(0), nullptr);
    EXPECT_EQ(state().selection().selectedSliceIndex(), 0);

    const std::unique_ptr<QMenu> menu = list()->contextMenuForRow(2);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(*menu), (QStringList{"Rename", "-", "Delete Cue Point"}));
    const QPoint remove = list()->deleteButtonRect(2).center();
    EXPECT_EQ(list()->toolTipAt(remove), "Delete cue point");
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, remove);
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 1);
    EXPECT_EQ(state().cues().cueUndoStack().last().actionName, "Delete Cue Point");

    // Without cue points there is no list at all.
    state().cues().discardCueEdits();
    view->setSample(analysedFile(hitsWav("plain.wav", 1.0)), sounds);
    waitLoaded();
    EXPECT_FALSE(view->sliceHeader()->isVisible());
    EXPECT_FALSE(list()->isVisible());
}

TEST_F(EditorViewWidgetsTest, ARightClickOpensTheMenuOfTheRowUnderThePointer)
{
    // The list is padded above its rows; a right-click just inside a row's top edge is that row's.
    for (const int slice : {1, 2}) {
        const QRect rect = list()->rowRect(slice);
        for (const int y : {rect.top() + 1, rect.center().y(), rect.bottom() - 1}) {
            QTimer opened;
            opened.setSingleShot(true);
            QObject::connect(&opened, &QTimer::timeout, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu);
                QAction* rename = menu->actions().first();
                menu->close();
                rename->trigger();
            });
            opened.start(0);
            const QPoint at(rect.center().x(), y);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list()->viewport(), &event);
            EXPECT_EQ(state().cues().editingSliceIndex(), slice) << "y " << y - rect.top() << " in row " << slice;
            state().cues().cancelLabelEdit();
        }
    }
}

TEST_F(EditorViewWidgetsTest, ScrollsToASliceAndThePlayheadEasedAndGivesWayToTheUser)
{
    view->setAnimated(true);
    QVariantAnimation* animation = view->findChild<QVariantAnimation*>();
    ASSERT_TRUE(animation);
    state().viewport().setZoomLevel(4);
    state().viewport().applyZoomSlider();
    state().viewport().setScrollOffset(0);
    const double width = state().viewport().viewportWidth();

    // Slice 2 (3 s to 4 s) is centred at 0.875 of the content, which is as far as the view goes.
    clickRow(2);
    EXPECT_LT(state().viewport().scrollOffset(), 3 * width);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state().viewport().scrollOffset() == 3 * width; }, 5000));

    // Centring on the parked playhead at the start moves back; a wheel step on the way stops
    // the move where the user put it.
    state().setPlayheadPosition(0);
    QTest::mouseClick(row()->centerButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().viewport().scrollOffset() < 3 * width; }, 5000));
    const double reached = state().viewport().scrollOffset();
    QWheelEvent step(QPointF(100, 60), view->canvas()->mapToGlobal(QPointF(100, 60)), QPoint(0, -10), QPoint(0, -120),
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->canvas(), &step);
    settle();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), std::min(reached + 20, 3 * width));
}

TEST_F(EditorViewWidgetsTest, FollowingPlaybackAnimatesOnlyWhereTheViewMoves)
{
    view->setAnimated(true);
    QVariantAnimation* animation = view->findChild<QVariantAnimation*>();
    ASSERT_TRUE(animation);
    player->setCurrentSample(sample);
    player->setDuration(4);
    player->setIsPlaying(true);

    // Unzoomed, or near the start, the centred place is where the view already is: polls there
    // start nothing, the view stays put.
    for (double zoom : {1.0, 4.0}) {
        state().viewport().setZoomLevel(zoom);
        state().viewport().setScrollOffset(0);
        for (double position : {0.05, 0.2, 0.4}) {
            player->setPlaybackPosition(position * 4 / zoom);
            EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped) << zoom << " " << position;
            EXPECT_EQ(state().viewport().scrollOffset(), 0) << zoom << " " << position;
        }
    }

    // Past the band it eases there, a later poll bends the running move, and it ends there.
    const double width = state().viewport().viewportWidth();
    player->setPlaybackPosition(3.0);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(animation->endValue().toDouble(), 3 * width - width / 2);
    player->setPlaybackPosition(3.1);
    EXPECT_DOUBLE_EQ(animation->endValue().toDouble(), 3.1 * width - width / 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return animation->state() == QAbstractAnimation::Stopped; }, 5000));
    EXPECT_DOUBLE_EQ(state().viewport().scrollOffset(), 3.1 * width - width / 2);
    player->setIsPlaying(false);
}

TEST_F(EditorViewWidgetsTest, ALabelEditEndsOnceWithReturnEscapeOrFocusLoss)
{
    TextEditingState& editing = TextEditingState::shared();

    // Return on the editor opens the selected slice's label with its text selected; "="
    // then types into the field instead of zooming.
    clickRow(1);
    QTest::keyClick(view.get(), Qt::Key_Return);
    settle();
    SliceLabelTextField* field = list()->labelField();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "Kick");
    EXPECT_TRUE(editing.isEditing());
    EXPECT_TRUE(list()->sliceModel()->index(1).data(SliceListModel::EditingRole).toBool())
        << "the row leaves its label to the field";
    QTest::keyClicks(field, "Kick=");
    EXPECT_EQ(state().viewport().zoomLevel(), 1);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(labelOfSlice(1), "Kick=");
    EXPECT_EQ(state().cues().cueUndoStack().size(), 1);
    EXPECT_EQ(list()->labelField(), nullptr);
    EXPECT_FALSE(list()->sliceModel()->index(1).data(SliceListModel::EditingRole).toBool());
    EXPECT_FALSE(editing.isEditing());
    EXPECT_TRUE(view->hasFocus());

    // Escape keeps the label and records nothing, also when the focus leaves afterwards.
    field = openLabel(2);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "Nope");
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_EQ(labelOfSlice(2), "Slice 2");
    EXPECT_EQ(state().cues().cueUndoStack().size(), 1);
    EXPECT_FALSE(editing.isEditing());

    // Leaving the field commits, once.
    field = openLabel(2);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "Snare");
    QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, canvasPoint(0.5));
    settle();
    EXPECT_EQ(labelOfSlice(2), "Snare");
    EXPECT_EQ(state().cues().cueUndoStack().size(), 2);
    EXPECT_EQ(list()->labelField(), nullptr);

    // The cancel button cancels, although pressing it moves the pointer off the field.
    field = openLabel(2);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "Clap");
    QTest::mouseClick(list()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(labelOfSlice(2), "Snare");
    EXPECT_EQ(state().cues().cueUndoStack().size(), 2);

    // Another sample shown mid-edit clears the window-wide flag.
    ASSERT_TRUE(openLabel(2));
    EXPECT_TRUE(editing.isEditing());
    view->setSample(analysedFile(hitsWav("other.wav", 1.0)), sounds);
    settle();
    EXPECT_FALSE(editing.isEditing());
    EXPECT_EQ(list()->labelField(), nullptr);
}

TEST_F(EditorViewWidgetsTest, CtrlZUndoesCueEditsOnlyWhenTheEditorHasOne)
{
    // The application's Undo and Redo, as its Edit menu carries them.
    int appUndos = 0;
    int appRedos = 0;
    QAction undo(QStringLiteral("Undo"));
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(&undo, &QAction::triggered, [&] { ++appUndos; });
    QAction redo(QStringLiteral("Redo"));
    redo.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QObject::connect(&redo, &QAction::triggered, [&] { ++appRedos; });
    view->addAction(&undo);
    view->addAction(&redo);
    ASSERT_TRUE(view->hasFocus());

    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(appUndos, 1);

    QTest::mouseClick(view->canvas(), Qt::LeftButton, Qt::AltModifier, canvasPoint(2.0));
    ASSERT_EQ(state().cues().effectiveCuePoints().size(), 3);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(appUndos, 1);
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 2);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(appRedos, 0);
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 3);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 2);
    // With the one step redone, the next Ctrl+Shift+Z is the application's.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(appRedos, 1);

    // While a label is edited the keys belong to its field.
    SliceLabelTextField* field = openLabel(1);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "X");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(field->text(), "Kick");
    EXPECT_EQ(state().cues().effectiveCuePoints().size(), 3);
    EXPECT_EQ(appUndos, 1);
}

} // namespace
