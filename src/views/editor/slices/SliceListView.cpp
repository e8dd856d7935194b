/*
 * Shows the slices as delegate-painted rows and turns mouse input on them into calls on the
 * state's selection and cues. Nothing is changed locally: the state's stateChanged signal comes
 * back to stateChanged(), which refreshes the model, opens or closes the label editor and
 * repaints. Hit testing, tooltips and editor placement use the same delegate layout as painting,
 * so the parts react where they are drawn. The editor is a real widget laid over its row, so it
 * has to be placed again whenever rows move.
 */
#include "views/editor/slices/SliceListView.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/slices/SliceLabelTextField.h"
#include "views/editor/slices/SliceListModel.h"
#include "views/editor/slices/SliceRowDelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>

namespace {

constexpr int fieldMinimumWidth = 150;
constexpr int listPaddingY = 8;

QToolButton* makeButton(QWidget* parent, const QString& symbol, const QColor& color, const QString& help)
{
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(symbol, color));
    button->setIconSize({16, 16});
    button->setAutoRaise(true);
    // Leaving the text field commits the edit, so these buttons must not take the focus when
    // clicked.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(help);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace

SliceListView::SliceListView(WaveformEditorState* state, QWidget* parent) : QListView(parent), state_(state)
{
    model_ = new SliceListModel(state_, this);
    delegate_ = new SliceRowDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    // Holds because the delegate's size hint ignores the index; rows of differing height would
    // break it.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setViewportMargins(0, listPaddingY, 0, listPaddingY);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(state_, &WaveformEditorState::stateChanged, this, &SliceListView::stateChanged);
    // An edit may already be open when the list is made, and no signal would announce it, so the
    // first pass is run by hand.
    stateChanged();
}

SliceListView::~SliceListView() = default;

QRect SliceListView::rowRect(int sliceIndex) const
{
    // The model answers -1 for a slice it does not hold, which gives an empty rectangle here
    // instead of a null slice dereferenced below.
    const int row = model_->rowOf(sliceIndex);
    if (row < 0)
        return {};
    return delegate_->layout(QRectF(visualRect(model_->index(row))), *model_->slice(row)).row.toAlignedRect();
}

QRect SliceListView::playButtonRect(int sliceIndex) const
{
    const int row = model_->rowOf(sliceIndex);
    if (row < 0)
        return {};
    return delegate_->layout(QRectF(visualRect(model_->index(row))), *model_->slice(row)).play.toAlignedRect();
}

QRect SliceListView::deleteButtonRect(int sliceIndex) const
{
    const int row = model_->rowOf(sliceIndex);
    if (row < 0)
        return {};
    return delegate_->layout(QRectF(visualRect(model_->index(row))), *model_->slice(row)).remove.toAlignedRect();
}

// Brings the list in line with the state. The model comes first, because opening and placing the
// editor look up rows in it. Closing comes before opening, so that an edit moving from slice 2 to
// slice 5 in one notice closes the old editor, leaves editor_ null and then opens the new one.
void SliceListView::stateChanged()
{
    model_->refresh();
    const auto editing = state_->cues().editingSliceIndex();
    if (editor_ && (!editing || *editing != editedSlice_))
        closeEditor();
    if (editing && !editor_)
        openEditor();
    if (field_)
        field_->setBoundText(state_->cues().editingLabelText());
    // Selection, play symbols and the editing flag change without any model signal, so the rows
    // are repainted on every notice.
    viewport()->update();
}

// Expects an edit to be open, since the editing index is dereferenced unchecked. If its slice is
// not in the model or has no cue point, no editor is made; editor_ stays null and the next
// stateChanged() tries again.
void SliceListView::openEditor()
{
    const int row = model_->rowOf(*state_->cues().editingSliceIndex());
    const Slice* slice = model_->slice(row);
    if (!slice || !slice->cueIndex)
        return;
    editedSlice_ = slice->index;
    // Copied out because `slice` points into the model's list, which a refresh replaces while the
    // callbacks below live on.
    const int cueIndex = *slice->cueIndex;
    QPointer<WaveformEditorState> state(state_);
    editor_ = new QWidget(viewport());
    auto* layout = new QHBoxLayout(editor_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(SliceRowDelegate::spacing));
    field_ = new SliceLabelTextField(
        state_->cues().editingLabelText(),
        [state](const QString& text) {
            if (state)
                state->cues().setEditingLabelText(text);
        },
        [state, cueIndex] {
            if (state)
                state->cues().commitLabelEdit(cueIndex);
        },
        [state] {
            if (state)
                state->cues().cancelLabelEdit();
        },
        editor_);
    field_->setMinimumWidth(fieldMinimumWidth);
    QToolButton* commit = makeButton(editor_, QStringLiteral("checkmark.circle.fill"),
                                     colorFromName(QStringLiteral("green")), QStringLiteral("Save (Return)"));
    cancel_ = makeButton(editor_, QStringLiteral("xmark.circle.fill"), secondaryColor(),
                         QStringLiteral("Cancel (Escape)"));
    connect(commit, &QToolButton::clicked, state_, [state, cueIndex] {
        if (state)
            state->cues().commitLabelEdit(cueIndex);
    });
    connect(cancel_, &QToolButton::clicked, &state_->cues(), &CueDocument::cancelLabelEdit);
    layout->addWidget(field_, 1);
    layout->addWidget(commit);
    layout->addWidget(cancel_);
    // A click on the buttons must not take the focus from the field first: that would commit
    // before the cancel button could cancel.
    editor_->setFocusPolicy(Qt::ClickFocus);
    // The buttons refuse focus, so Qt looks up their parents for a widget that takes click focus.
    // It finds this container, whose proxy passes the focus to the field that already has it.
    editor_->setFocusProxy(field_);
    placeEditor();
    editor_->show();
}

// Must be called with an editor open. The members are cleared before hide(), because hiding a
// focused field moves the focus and may lead back into stateChanged(), which must then find no
// editor to close again.
void SliceListView::closeEditor()
{
    QWidget* editor = editor_;
    // Read before hide(), which would already have moved the focus away.
    const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget());
    editor_ = nullptr;
    field_ = nullptr;
    cancel_ = nullptr;
    editedSlice_ = -1;
    // Torn down later: this may run inside the field's own key or focus handling.
    editor->hide();
    editor->deleteLater();
    if (!hadFocus)
        return;
    // The list itself takes no focus, so the search starts at its parent and stops at the nearest
    // ancestor that accepts click focus. Without this the keyboard focus would not return to a
    // chosen widget.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->focusPolicy() & Qt::ClickFocus) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// Lays the editor from the left of the label to the row's inner right edge, over label, range,
// length and delete button. In an item 400 wide that is x 88 to 380. The row is looked up anew
// each time, as a refresh can shift it; if it is gone, the editor is hidden but not closed.
void SliceListView::placeEditor()
{
    if (!editor_)
        return;
    const int row = model_->rowOf(editedSlice_);
    if (row < 0) {
        editor_->hide();
        return;
    }
    const SliceRowDelegate::Layout l = delegate_->layout(QRectF(visualRect(model_->index(row))), *model_->slice(row));
    const QRectF area(l.label.left(), l.row.top(), l.row.right() - SliceRowDelegate::paddingX - l.label.left(),
                      l.row.height());
    editor_->setGeometry(area.toAlignedRect());
    editor_->show();
}

void SliceListView::scrollContentsBy(int dx, int dy)
{
    // The base class goes first, since visualRect() depends on the new scroll offset.
    QListView::scrollContentsBy(dx, dy);
    placeEditor();
}

void SliceListView::updateGeometries()
{
    QListView::updateGeometries();
    placeEditor();
}

// The base class is not called, so Qt's own selection and drag handling never start. A press
// beside the rows gives row -1 and a null slice. The play button is tested first, then delete, and
// the rest of the row selects. Each action returns at once, because the state change it causes may
// replace the list `slice` points into.
void SliceListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const Slice* slice = model_->slice(index.row());
    if (!slice || event->button() != Qt::LeftButton)
        return;
    const SliceRowDelegate::Layout l = delegate_->layout(QRectF(visualRect(index)), *slice);
    const QPointF at = event->position();
    if (l.play.contains(at)) {
        state_->selection().toggleSlicePlayback(slice->index, slice->startTime, slice->endTime);
        return;
    }
    // With no edit open the empty optional differs from any index, so delete works. On the row
    // being edited the button is not drawn, and the press falls through to the selection, which an
    // open edit blocks.
    if (slice->cueIndex && l.remove.contains(at) && state_->cues().editingSliceIndex() != slice->index) {
        state_->cues().deleteCuePointAtIndex(*slice->cueIndex);
        return;
    }
    if (!state_->cues().editingSliceIndex())
        state_->selection().selectSlice(slice->index, slice->startTime, slice->endTime);
}

void SliceListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const Slice* slice = model_->slice(index.row());
    if (!slice || event->button() != Qt::LeftButton)
        return;
    const SliceRowDelegate::Layout l = delegate_->layout(QRectF(visualRect(index)), *slice);
    // The buttons take double clicks as two clicks.
    if (l.play.contains(event->position()) || l.remove.contains(event->position())) {
        mousePressEvent(event);
        return;
    }
    // The click that a double click begins with selects as well.
    if (!state_->cues().editingSliceIndex())
        state_->selection().selectSlice(slice->index, slice->startTime, slice->endTime);
    // Also reached while another label is being edited: the selection then stays, and
    // stateChanged() moves the editor over.
    if (slice->cueIndex)
        state_->cues().startEditingLabel(slice->index, *slice->cueIndex);
}

// Left empty, like the release handler, to keep the base class from acting on a press it was never
// given.
void SliceListView::mouseMoveEvent(QMouseEvent*)
{
}

void SliceListView::mouseReleaseEvent(QMouseEvent*)
{
}

std::unique_ptr<QMenu> SliceListView::contextMenuForRow(int row)
{
    const Slice* slice = model_->slice(row);
    if (!slice || !slice->cueIndex)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    // Copies for the actions, since the model's list may be replaced while the menu is open.
    const int index = slice->index;
    const int cueIndex = *slice->cueIndex;
    QPointer<WaveformEditorState> state(state_);
    QAction* rename = menu->addAction(SymbolIcons::icon(QStringLiteral("pencil")), QStringLiteral("Rename"));
    connect(rename, &QAction::triggered, menu.get(), [state, index, cueIndex] {
        if (state)
            state->cues().startEditingLabel(index, cueIndex);
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), colorFromName(QStringLiteral("red"))),
                                      QStringLiteral("Delete Cue Point"));
    connect(remove, &QAction::triggered, menu.get(), [state, cueIndex] {
        if (state)
            state->cues().deleteCuePointAtIndex(cueIndex);
    });
    return menu;
}

void SliceListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The event comes from the viewport in its coordinates, or from the list's padding in the
    // list's: where the pointer is on screen names the row either way.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (const std::unique_ptr<QMenu> menu = contextMenuForRow(index.row()))
        menu->exec(event->globalPos());
}

QString SliceListView::toolTipAt(QPoint viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    const Slice* slice = model_->slice(index.row());
    if (!slice)
        return {};
    const SliceRowDelegate::Layout l = delegate_->layout(QRectF(visualRect(index)), *slice);
    if (l.play.contains(viewportPoint))
        return state_->selection().slicePlaySymbol(slice->index) == QLatin1String("pause.fill") ? QStringLiteral("Pause slice")
                                                                                    : QStringLiteral("Play slice");
    // Same condition as in mousePressEvent(), so the tip appears only where a press would delete.
    if (slice->cueIndex && l.remove.contains(viewportPoint) && state_->cues().editingSliceIndex() != slice->index)
        return QStringLiteral("Delete cue point");
    return {};
}

bool SliceListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Reported as handled, so the base class does not go on to ask the delegate for a tooltip
        // of its own.
        return true;
    }
    return QListView::viewportEvent(event);
}
