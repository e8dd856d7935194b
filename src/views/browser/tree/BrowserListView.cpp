/*
 * Turns mouse, key, menu and drag input into calls on the SampleBrowserState it is given, and
 * paints that object's rows. A press only records the row and the part under the pointer; the
 * release, a second click or a long enough move then makes it a click, a double click or a drag.
 * Painting hands the delegate the width of the names first, lets QListView draw, and last starts
 * or stops the spinner timer by what is on screen. Rename state flows the other way: signals
 * create, move and remove one editor widget, which must be placed again whenever rows, scroll
 * offset or size change.
 */
#include "views/browser/tree/BrowserListView.h"

#include "model/library/FolderTransferable.h"
#include "views/browser/BrowserStyle.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/drops/BrowserDrops.h"
#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/FolderDragPreviewView.h"
#include "views/browser/rows/RenameEditor.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/SampleDragPayload.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/widgets/BandedScrollBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QLineF>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// With 30 degrees a step, a full turn takes 12 steps, or 960 ms.
constexpr int spinnerStepMs = 80;
// About a millisecond of measuring names.
constexpr qsizetype namesAtOnce = 20000;
}

BrowserListView::BrowserListView(SampleBrowserState& browser, QWidget* parent)
    : QListView(parent), browser_(browser)
{
    setObjectName(QStringLiteral("browserList"));
    itemModel_ = new BrowserItemModel(browser_, this);
    delegate_ = new BrowserRowDelegate(this);
    setModel(itemModel_);
    setItemDelegate(delegate_);
    // Lets QListView take one row's size for the whole list instead of asking the delegate about
    // each row; it holds only while rows share one height.
    setUniformItemSizes(true);
    // Qt's own selection stays off, so the model behind browser_ remains the single place where a
    // selection is kept.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, this)); // repainted at every scroll step
    verticalScrollBar()->setSingleStep(RowLayout::height);
    runMenu_ = [](QMenu* menu, const QPoint& at) { menu->exec(at); };

    spinnerTimer_.setInterval(spinnerStepMs);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        // Wraps at a full circle: 330 + 30 gives 0.
        spinnerPhase_ = (spinnerPhase_ + 30) % 360;
        delegate_->setSpinnerPhase(spinnerPhase_);
        viewport()->update();
    });
    measureTimer_.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with what is pending, so input and
    // painting get their turn between two slices of measuring. Single shot, because
    // fitColumnsToList starts it again itself while names are left.
    measureTimer_.setInterval(0);
    connect(&measureTimer_, &QTimer::timeout, this, [this] {
        // The columns depend on the widest name alone, so a slice that finds no wider one needs no
        // repaint.
        const int before = nameWidth_.widest();
        fitColumnsToList();
        if (nameWidth_.widest() != before)
            viewport()->update();
    });
    // Only marks the width as stale. The measuring waits for the next paint or rowFit, so a burst
    // of inserts does not measure once for each.
    const auto rowsChanged = [this] { nameWidth_.invalidate(); };
    connect(itemModel_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(itemModel_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(itemModel_, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(&browser_.rename(), &BrowserRename::editingItemIDChanged, this, &BrowserListView::followRename);
    // The field's height comes from preferredHeight, so a change in the rename can call for a new
    // geometry even when the row stays put.
    connect(&browser_.rename(), &BrowserRename::renameChanged, this, &BrowserListView::placeRenameEditor);
    connect(&browser_.rowList(), &BrowserRowList::rowsChanged, this, &BrowserListView::placeRenameEditor);
    connect(&browser_.rename(), &BrowserRename::renameFocusRequested, this, &BrowserListView::focusRenameField);
    connect(&browser_.rowList(), &BrowserRowList::scrollToRowRequested, this, &BrowserListView::scrollToRow);
    connect(&browser_.drops(), &BrowserDropTarget::dropHoverChanged, viewport(), qOverload<>(&QWidget::update));
    // A rename may already be under way when the view is built, and its signal would not come
    // again.
    followRename();
}

BrowserListView::~BrowserListView() = default;

RenameEditor* BrowserListView::renameEditor() const
{
    return renameEditor_.data();
}

QRect BrowserListView::rowRect(int row) const
{
    return visualRect(itemModel_->index(row));
}

BrowserRowDelegate::Fit BrowserListView::rowFit(int row) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rowRect(row);
    // Must come before the fit: the delegate keeps the list's name width as state, and paintEvent
    // sets it the same way, so both give the same answer.
    fitColumnsToList();
    return delegate_->fit(option, itemModel_->index(row));
}

void BrowserListView::fitColumnsToList() const
{
    // False means names are still unmeasured; the timer's timeout then calls this method again.
    // Until the last slice the delegate works with the widest name found so far.
    if (!nameWidth_.measure(itemModel_->rows(), font(), namesAtOnce))
        measureTimer_.start();
    delegate_->setListNameNeed(nameWidth_.widest());
}

void BrowserListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Every row is the delegate's one height across the viewport, so what a row shows never moves
    // a row: QListView's own handler would lay out the whole list again (milliseconds at a hundred
    // thousand rows) for a repaint. Changes to the row set come as inserts, removals and resets.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

BrowserListView::Part BrowserListView::partAt(int row, const QPoint& position) const
{
    // indexAt gives row -1 over empty space, and the row must be checked before it is used to read
    // the model below.
    if (row < 0 || row >= itemModel_->rowCount())
        return Part::none;
    const bool flat = browser_.content() == SampleBrowserState::Content::flatList;
    const RowLayout layout = BrowserRowDelegate::layoutFor(itemModel_->row(row), rowRect(row), flat);
    // Only folders have a working triangle. On a sample the same spot falls through to the later
    // tests and normally counts as the row's body, so it can be clicked and dragged there.
    if (layout.disclosure.contains(position) && itemModel_->row(row).isFolder())
        return Part::disclosure;
    if (layout.selectionCircle.contains(position))
        return Part::selectionCircle;
    if (layout.playButton.contains(position))
        return Part::playButton;
    return Part::row;
}

void BrowserListView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // A press on empty space stores -1, which makes the following move and release do nothing.
    pressedRow_ = indexAt(event->position().toPoint()).row();
    pressedPart_ = partAt(pressedRow_, event->position().toPoint());
    pressPosition_ = event->position();
    event->accept();
}

void BrowserListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || pressedRow_ < 0)
        return;
    const int row = indexAt(event->position().toPoint()).row();
    const Part part = partAt(row, event->position().toPoint());
    // The pressed row is cleared before anything else is decided, so a release that misses its
    // target also ends the press, and nothing stale is left while the model acts on the click.
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    // A click is a press and a release on the same part of the same row.
    if (row != pressed || part != pressedPart_)
        return;
    pressPart(row, part, event->modifiers());
}

void BrowserListView::pressPart(int row, Part part, Qt::KeyboardModifiers modifiers)
{
    switch (part) {
    case Part::disclosure: browser_.selection().toggleDisclosure(row); break;
    case Part::selectionCircle: browser_.selection().pressSelectionCircle(row, modifiers); break;
    case Part::playButton: browser_.selection().pressPlayButton(row, modifiers); break;
    case Part::row: browser_.selection().clickRow(row, modifiers); break;
    case Part::none: break;
    }
}

void BrowserListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->position().toPoint()).row();
    // Qt sends press, release, double click, release. The first release has already made its
    // click, so a double click on a row reaches the model as clickRow and then doubleClickRow.
    // Clearing the pressed row keeps the last release from adding a third action.
    const Part part = partAt(row, event->position().toPoint());
    // The second click on a button is one more press of it; on the row, a double click.
    pressedRow_ = -1;
    if (part == Part::row)
        browser_.selection().doubleClickRow(row);
    else
        pressPart(row, part, event->modifiers());
}

void BrowserListView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept(); // no rubber band, no drag selection
    // A row is dragged by its body; its buttons and triangle only click.
    if (pressedRow_ < 0 || pressedPart_ != Part::row || !(event->buttons() & Qt::LeftButton))
        return;
    // Straight-line distance: 3 across and 3 down is about 4.2 and starts a drag, 3 across and 2
    // down is about 3.6 and does not.
    if (QLineF(pressPosition_, event->position()).length() < dragThreshold)
        return;
    const int row = pressedRow_;
    pressedRow_ = -1; // the release ends the drag, not a click
    dragRow(row);
}

void BrowserListView::dragRow(int row)
{
    // Held as shared pointers: the drag runs the event loop, and the rows may change under it.
    const BrowserRow& dragged = itemModel_->row(row);
    const SamplePtr sample = dragged.sample();
    const FileSystemItemPtr item = dragged.item();
    if (sample) {
        // The IDs come from the selection object and may name more than this row's sample; the
        // name and the URL passed below are those of the grabbed sample alone.
        const QList<QUuid> ids = browser_.selection().sampleIDsToDrag(row);
        SampleDragState::shared().setDraggedSampleIDs(ids);
        const QPixmap image = SampleDragPayload::dragImage(ids, {sample->name()});
        SampleDragPayload::runSampleDrag(this, ids, {sample->url()}, image,
                                         QPoint(image.width() / 2, image.height() / 2));
    } else if (item && item->isFolder()) {
        // The payload the sidebar and the tree both read; the sample drag state stays as it is.
        auto* drag = new QDrag(this);
        // The drag takes ownership of the mime data in setMimeData, so only the drag itself is
        // deleted at the end.
        auto* data = new QMimeData;
        data->setData(folderTransferType(), FolderTransferable{item->url(), true}.toJson());
        drag->setMimeData(data);
        FolderDragPreviewView preview(item->name());
        // The preview is never shown and no layout sizes it, so it needs its size before grab
        // renders it into the pixmap.
        preview.resize(preview.sizeHint());
        const QPixmap image = preview.grab();
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(preview.width() / 2, preview.height() / 2));
        SampleDragPayload::run(*drag);
        drag->deleteLater();
    }
}

void BrowserListView::keyPressEvent(QKeyEvent* event)
{
    using KeyPress = BrowserKeys::KeyPress;
    KeyPress answer = KeyPress::ignored;
    // Enter on the number pad arrives with the keypad modifier set; without this mask it would
    // fail the NoModifier test below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier)
            answer = browser_.keys().handleReturnKey();
        break;
    // The four arrow keys do not look at modifiers: Shift+Down moves the selection just as Down
    // does.
    case Qt::Key_Down: answer = browser_.keys().moveSelection(true); break;
    case Qt::Key_Up: answer = browser_.keys().moveSelection(false); break;
    case Qt::Key_Right: answer = browser_.keys().setSelectedFolderExpanded(true); break;
    case Qt::Key_Left: answer = browser_.keys().setSelectedFolderExpanded(false); break;
    case Qt::Key_N:
        if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            answer = browser_.keys().handleNewFolderKey();
        break;
    default:
        // The desktop's own key for the Select menu's "Select All".
        if (event->matches(QKeySequence::SelectAll)) {
            browser_.filter().selectAll();
            answer = KeyPress::handled;
        }
        break;
    }
    if (answer == KeyPress::handled)
        event->accept();
    else
        event->ignore(); // passes on; the list's own keyboard search and selection stay off
}

QMenu* BrowserListView::makeContextMenu(int row, QWidget* parent)
{
    // Row -1, empty space, is passed on as well; the model decides whether a menu belongs there.
    // An empty answer means no menu, and callers must check for null.
    const QList<SampleBrowserState::MenuEntry> entries = browser_.contextMenu(row);
    if (entries.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("rowMenu"));
    for (const SampleBrowserState::MenuEntry& entry : entries) {
        // An entry without a label stands for a separator; its symbol and action are not used.
        if (entry.label.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        const QColor tint = entry.destructive ? BrowserStyle::named("red") : BrowserStyle::primary();
        QAction* action = menu->addAction(SymbolIcons::icon(entry.symbol, tint), entry.label);
        // The connection keeps its own copy of the action, so it outlives the local list of
        // entries, and it ends with the menu, its context object.
        connect(action, &QAction::triggered, menu, entry.action);
    }
    return menu;
}

void BrowserListView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = indexAt(event->pos()).row();
    QMenu* menu = makeContextMenu(row, this);
    if (!menu)
        return;
    // The view is the menu's parent, so without this closed menus would pile up until the view
    // goes. Since closing can delete the menu, it must not be touched after the runner returns.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    runMenu_(menu, event->globalPos());
}

// --- rename field ------------------------------------------------------------------------------------

void BrowserListView::followRename()
{
    if (!browser_.rename().editingItemID()) {
        if (renameEditor_) {
            // The member is cleared before the widget is hidden, so a placement or focus request
            // arriving meanwhile finds no editor. Focus is read before hide, which takes it away,
            // and deleteLater lets a call that began in the editor finish on a live object.
            RenameEditor* editor = renameEditor_;
            renameEditor_.clear();
            const bool hadFocus = editor->field()->hasFocus();
            editor->hide();
            editor->deleteLater();
            if (hadFocus)
                setFocus(Qt::OtherFocusReason); // the keys come back to the list
        }
        viewport()->update();
        return;
    }
    // A rename that passes straight from one item to another keeps the same widget; follow then
    // brings it up to date.
    if (!renameEditor_) {
        renameEditor_ = new RenameEditor(browser_.rename(), viewport());
        renameEditor_->show();
    }
    renameEditor_->follow();
    placeRenameEditor();
}

void BrowserListView::placeRenameEditor()
{
    if (!renameEditor_ || !browser_.rename().editingItemID())
        return;
    const int row = browser_.rowList().rowIndex(*browser_.rename().editingItemID());
    // The renamed item can drop out of the shown rows, for instance inside a closed folder. The
    // editor is only hidden then, and the next placement that finds the row shows it again.
    if (row < 0) {
        renameEditor_->hide();
        return;
    }
    const QRect rect = rowRect(row);
    const bool flat = browser_.content() == SampleBrowserState::Content::flatList;
    const RowLayout layout = BrowserRowDelegate::layoutFor(itemModel_->row(row), rect, flat);
    // The field reaches 4 pixels beyond the text on the left and 4 into the margin on the right.
    // Both edges are inclusive, hence the + 1 in the width: 60 to 259 is 200 pixels. In a narrow
    // list the minimum width wins, even past the right edge.
    const int left = layout.text.left() - 4;
    const int right = rect.right() - RowLayout::margin + 4;
    const int top = rect.top() + (rect.height() - RenameEditor::fieldHeight) / 2 - 2;
    renameEditor_->setGeometry(left, top, std::max(RowLayout::minimumRenameWidth, right - left + 1),
                               renameEditor_->preferredHeight());
    renameEditor_->show();
    renameEditor_->raise();
}

void BrowserListView::focusRenameField(const QString& id)
{
    // A request for an item no longer being renamed is dropped, and so is one for a hidden field,
    // whose row is not in the list.
    if (renameEditor_ && browser_.rename().editingItemID() == id && renameEditor_->isVisible())
        renameEditor_->field()->setFocus(Qt::OtherFocusReason);
}

void BrowserListView::scrollToRow(const QString& id)
{
    const int row = browser_.rowList().rowIndex(id);
    // Scrolls no further than needed, and not at all when the row is already in full view. An ID
    // without a row is ignored.
    if (row >= 0)
        scrollTo(itemModel_->index(row), QAbstractItemView::EnsureVisible);
}

// --- painting ----------------------------------------------------------------------------------------

bool BrowserListView::showsSpinner(int first, int last) const
{
    // Clamped at both ends, so a range reaching past the rows is harmless. Folder rows carry no
    // sample and ignored samples do not count, so neither keeps the spinner running.
    for (int row = std::max(0, first); row <= last && row < itemModel_->rowCount(); ++row) {
        const BrowserRow& shown = itemModel_->row(row);
        if (shown.sample() && !shown.sample()->isIgnored() && !shown.sample()->isAnalyzed())
            return true;
    }
    return false;
}

bool BrowserListView::event(QEvent* event)
{
    // The list's own paint (not its viewport's) would draw only a frame and the corner between
    // two scroll bars, and it has neither; the player panel floats over the bottom margin and
    // has it painted at every frame while playing, so the empty painter is spared.
    if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame
        && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && !testAttribute(Qt::WA_StyleSheet))
        return true;
    // With a frame, a possible horizontal scroll bar or a style sheet there may be something to
    // draw, so the paint goes the usual way.
    return QListView::event(event);
}

void BrowserListView::paintEvent(QPaintEvent* event)
{
    // The rows drawn by the base call read the name width from the delegate, so it has to be
    // current before they are painted.
    fitColumnsToList();
    QListView::paintEvent(event);
    if (browser_.drops().isLibraryRootDropTargeted()) {
        QPainter painter(viewport());
        // Drawn after the rows, so the tint lies over them across the whole viewport.
        painter.fillRect(viewport()->rect(), BrowserStyle::withAlpha(BrowserStyle::accent(), 0.1));
    }
    // Samples still being analysed turn their spinners only while they are on screen.
    const int first = indexAt(QPoint(1, 1)).row();
    int last = indexAt(QPoint(1, viewport()->height() - 1)).row();
    // Nothing lies at the bottom edge when the rows end above it: with 5 rows in a tall viewport,
    // last becomes 4. An empty list has first at -1 and never spins.
    if (last < 0)
        last = itemModel_->rowCount() - 1;
    const bool spinning = first >= 0 && showsSpinner(first, last);
    // Started only when idle: start on a running timer begins its interval anew, and paints closer
    // together than the interval would then hold off the tick for good. Each tick repaints, so the
    // paint after the last spinner has gone stops the timer.
    if (spinning && !spinnerTimer_.isActive())
        spinnerTimer_.start();
    else if (!spinning && spinnerTimer_.isActive())
        spinnerTimer_.stop();
}

void BrowserListView::resizeEvent(QResizeEvent* event)
{
    // The base class lays out for the new size first; the editor's place is worked out from the
    // row's rectangle after that.
    QListView::resizeEvent(event);
    placeRenameEditor();
}

void BrowserListView::scrollContentsBy(int dx, int dy)
{
    // Base call first here too, so that rowRect answers with the new scroll offset.
    QListView::scrollContentsBy(dx, dy);
    placeRenameEditor();
}

// --- drops -------------------------------------------------------------------------------------------

void BrowserListView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // Refused where it came in, another place in the list may still take it.
    if (BrowserDrops::acceptsTreeDrop(offeredTypes(*event->mimeData())))
        event->accept();
}

void BrowserListView::dragMoveEvent(QDragMoveEvent* event)
{
    const BrowserDropTarget::DropSpot spot =
        browser_.drops().dropSpotAt(indexAt(event->position().toPoint()).row(), offeredTypes(*event->mimeData()));
    // Set even when the spot takes nothing, so the highlight of the place just left goes out. The
    // change signal repaints the viewport.
    browser_.drops().setDropHover(spot);
    if (spot.kind == BrowserDropTarget::DropSpot::Kind::none) {
        event->ignore();
        return;
    }
    // No proposal of our own: the drag's own operation stands.
    event->acceptProposedAction();
}

void BrowserListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Without this the last highlighted place would stay lit after the pointer has left the list.
    browser_.drops().setDropHover({});
    event->accept();
}

void BrowserListView::dropEvent(QDropEvent* event)
{
    // Worked out again from the drop's own position, not taken from the last hover, so the rows as
    // they are now decide.
    const BrowserDropTarget::DropSpot spot =
        browser_.drops().dropSpotAt(indexAt(event->position().toPoint()).row(), offeredTypes(*event->mimeData()));
    // A drop is not followed by a leave event, so the hover is cleared here, before the early
    // return, for refused drops too.
    browser_.drops().setDropHover({});
    if (spot.kind == BrowserDropTarget::DropSpot::Kind::none) {
        event->ignore();
        return;
    }
    // The mime data is gone once this returns: the providers hold a copy.
    browser_.drops().performDrop(spot, providersFromMimeData(*event->mimeData()));
    event->acceptProposedAction();
}
