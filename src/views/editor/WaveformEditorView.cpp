/*
 * Builds the editor's widgets around one WaveformEditorState, which they all share, and stacks
 * them by hand. Each stateChanged comes back here to update the window-wide text editing flag and
 * the undo keys, and then to lay the children out again. An animated scroll goes from the viewport
 * to animateScroll and returns as a series of offsets, with a flag that tells these steps from
 * other moves. Showing the widget wakes the loader and starts following the position; hiding it
 * reverses both.
 */
#include "views/editor/WaveformEditorView.h"

#include "views/common/TextEditingState.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformLoader.h"
#include "views/editor/canvas/OverviewStrip.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/CueUndoKeyboardMonitor.h"
#include "views/editor/controls/EditorControlRow.h"
#include "views/editor/slices/SliceListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int easeOutMs = 200;
constexpr int easeInOutMs = 300;
}

WaveformEditorView::WaveformEditorView(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                                       std::unique_ptr<EditWork> work, double playerHeight, QWidget* parent)
    : ExpandedPlayerArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The state has to exist first, because the loader and the child widgets below take its
    // pointer.
    state_ = new WaveformEditorState(std::move(sample), std::move(library), audioPlayer, std::move(work), playerHeight,
                                     this);
    loader_ = new WaveformLoader(state_, nullptr, this);

    overview_ = new OverviewStrip(state_, this);
    canvas_ = new WaveformCanvas(state_, this);
    controls_ = new EditorControlRow(state_, this);
    sliceHeader_ = new QLabel(QStringLiteral("Slices"), this);
    QFont headline = sliceHeader_->font();
    headline.setBold(true);
    sliceHeader_->setFont(headline);
    slices_ = new SliceListView(state_, this);

    scrollAnimation_ = new QVariantAnimation(this);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The viewport signals the new offset from inside this call. Without the flag, the handler
        // below would take the animation's first step for a foreign move and stop it.
        settingAnimatedOffset_ = true;
        state_->viewport().setScrollOffset(value.toDouble());
        settingAnimatedOffset_ = false;
    });
    // Any other move of the view, or a new zoom, ends the animation where it is.
    connect(&state_->viewport(), &WaveformViewport::scrollOffsetChanged, this, [this] {
        if (!settingAnimatedOffset_)
            scrollAnimation_->stop();
    });
    connect(&state_->viewport(), &WaveformViewport::zoomSliderValueChanged, scrollAnimation_, &QVariantAnimation::stop);
    state_->viewport().setScrollAnimator([this](double offset, WaveformViewport::ScrollAnimation animation) {
        // Centring on the playhead eases out in 200 ms; scrolling to a slice eases in and out in
        // 300 ms.
        const bool easeOut = animation == WaveformViewport::ScrollAnimation::easeOut;
        animateScroll(offset, easeOut ? easeOutMs : easeInOutMs, !easeOut);
    });

    undoMonitor_ = new CueUndoKeyboardMonitor(this);
    // The connection is kept so that the destructor can cut it before the children go.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, &WaveformEditorView::focusChanged);
    connect(state_, &WaveformEditorState::stateChanged, this, &WaveformEditorView::stateChanged);
    // Run once by hand, since no signal has arrived yet to place the children and set up the undo
    // keys.
    stateChanged();
}

WaveformEditorView::~WaveformEditorView()
{
    // The children about to go move the focus; this object is no editor any more by then.
    disconnect(focusConnection_);
    // No stateChanged will come after this to clear the shared flag, so it would stay set if the
    // editor went away during a label edit.
    if (wasEditingLabel_)
        TextEditingState::shared().setIsEditing(false);
}

void WaveformEditorView::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    state_->setSample(std::move(sample), std::move(library));
}

void WaveformEditorView::setPlayerHeight(double height)
{
    state_->setPlayerHeight(height);
}

void WaveformEditorView::setWaveformGenerator(WaveformGenerator* generator)
{
    loader_->setGenerator(generator);
}

QSize WaveformEditorView::sizeHint() const
{
    return {720, int(std::lround(state_->playerHeight()))};
}

void WaveformEditorView::animateScroll(double offset, int milliseconds, bool easeInOut)
{
    // The animation is stopped before the jump, or its next step would overwrite the new offset.
    if (!animated_ || !isVisible()) {
        scrollAnimation_->stop();
        state_->viewport().setScrollOffset(offset);
        return;
    }
    // A new target while one runs (following the playhead) bends the running animation.
    const bool running = scrollAnimation_->state() == QAbstractAnimation::Running;
    // Following asks at every poll; near the content's ends the centred place is where the view
    // already is, and an animation there would only wake the animation timer at every frame.
    if (!running && offset == state_->viewport().scrollOffset())
        return;
    // The start value, the elapsed time and the curve stay, and only the end moves: halfway along
    // the curve from 0 to 100, a new end of 120 puts the view at 60 instead of 50. The test for an
    // unchanged offset is skipped while running, because the view may just be passing the new
    // target on its way elsewhere.
    if (running) {
        scrollAnimation_->setEndValue(offset);
        return;
    }
    scrollAnimation_->setDuration(milliseconds);
    scrollAnimation_->setEasingCurve(easeInOut ? QEasingCurve::InOutQuad : QEasingCurve::OutQuad);
    scrollAnimation_->setStartValue(state_->viewport().scrollOffset());
    scrollAnimation_->setEndValue(offset);
    scrollAnimation_->start();
}

void WaveformEditorView::stateChanged()
{
    // The window-wide flag follows the label editing, whatever ends it (commit, cancel,
    // another sample).
    const bool editing = state_->cues().editingSliceIndex().has_value();
    // The flag is written only when the editing starts or ends. This runs on every state change,
    // and writing false each time would clear the flag while another text field is being edited.
    if (editing != wasEditingLabel_) {
        wasEditingLabel_ = editing;
        TextEditingState::shared().setIsEditing(editing);
    }
    // The callbacks are handed to the monitor and may be called later, so they hold a guarded
    // pointer that turns null when the state is deleted.
    QPointer<WaveformEditorState> state(state_);
    // The last value is true only while the focus is in the editor and no label is edited, which
    // leaves the undo keys to the label's own text field.
    undoMonitor_->update({state_->cues().canUndoCueEdit(), state_->cues().canRedoCueEdit(),
                          [state] {
                              if (state)
                                  state->cues().undoCueEdit();
                          },
                          [state] {
                              if (state)
                                  state->cues().redoCueEdit();
                          },
                          state_->isFocused() && !editing});
    // The change may have been the zoom or the slices, which decide the children that show and
    // where they sit.
    layoutChildren();
}

void WaveformEditorView::focusChanged()
{
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() does not count the widget itself, hence the separate comparison. With no
    // focus widget at all, the editor counts as unfocused.
    state_->setIsFocused(focus && (focus == this || isAncestorOf(focus)));
}

void WaveformEditorView::showEvent(QShowEvent*)
{
    setFocus(Qt::OtherFocusReason);
    // Set directly as well, because setFocus() in a window that is not active yet brings no focus
    // change now.
    state_->setIsFocused(true);
    loader_->appear();
    state_->setFollowsPosition(true);
}

void WaveformEditorView::hideEvent(QHideEvent*)
{
    loader_->disappear();
    scrollAnimation_->stop();
    state_->setFollowsPosition(false);
}

void WaveformEditorView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void WaveformEditorView::layoutChildren()
{
    // Without zoom the canvas takes 4 to 124, the controls 124 to 152, the slice header 152 to
    // 184, and the list the rest. Zoomed in, the overview strip takes 4 to 28 and everything below
    // moves down by 28.
    const int w = width();
    // A panel narrower than its padding gives a width of 0, not a negative one.
    const int inner = std::max(0, w - 2 * paddingX);
    int y = 0;
    const bool zoomed = state_->viewport().zoomLevel() > 1;
    overview_->setVisible(zoomed);
    if (zoomed) {
        y += areaTop;
        overview_->setGeometry(paddingX, y, inner, int(WaveformEditorState::minimapHeight));
        y += int(WaveformEditorState::minimapHeight);
    }
    y += areaTop;
    canvas_->setGeometry(paddingX, y, inner, int(WaveformEditorState::waveformHeight));
    y += int(WaveformEditorState::waveformHeight);
    controls_->setGeometry(0, y, w, int(WaveformEditorState::zoomControlsHeight));
    y += int(WaveformEditorState::zoomControlsHeight);
    const bool hasSlices = !state_->computeSlices().isEmpty();
    sliceHeader_->setVisible(hasSlices);
    slices_->setVisible(hasSlices);
    // The hidden header and list keep their old geometry; the stateChanged that brings slices back
    // places them again.
    if (!hasSlices)
        return;
    const int headerHeight = int(WaveformEditorState::sliceHeaderHeight);
    sliceHeader_->setGeometry(paddingX, y, std::max(0, w - paddingX - headerTrailing), headerHeight);
    y += headerHeight;
    slices_->setGeometry(0, y, w, std::max(0, height() - y));
}

void WaveformEditorView::keyPressEvent(QKeyEvent* event)
{
    // Keys for the label editor are never taken here.
    if (state_->cues().editingSliceIndex()) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    // The typed text is compared, not the key code, so the match does not depend on where a
    // keyboard layout puts these characters.
    const QString text = event->text();
    if (text == QLatin1String("=")) {
        state_->viewport().zoomIn();
        event->accept();
        return;
    }
    if (text == QLatin1String("-")) {
        state_->viewport().zoomOut();
        event->accept();
        return;
    }
    // Return is taken only when an edit really starts; otherwise it falls through to the default
    // handling, as any other key does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state_->selection().startEditingSelectedSlice()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
