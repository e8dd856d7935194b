/*
 * Turns mouse, keyboard and drag input on one sidebar list into calls on the shared sidebar state,
 * and runs the animations that row painting reads. Input is first resolved to a row; a click is
 * then resolved to a part of it with rowGeometry, which the delegate also paints by, so hit areas
 * and drawing agree. Background fades form a loop: painting calls animatedBackground, which
 * records the colour shown, and dropHighlightChanged starts the next fade from that colour. A drag
 * keeps at most one row targeted, and leaving, refusing and dropping all clear it.
 */
#include "views/main/sidebar/SidebarListView.h"

#include "library/manager/LibraryManager.h"
#include "views/common/drops/ItemProvider.h"
#include "views/common/icons/ActivitySpinner.h"
#include "views/main/sidebar/LibraryRowMenu.h"
#include "views/main/sidebar/SidebarDropDelegate.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/sidebar/SidebarRowDelegate.h"
#include "views/main/sidebar/SidebarRowGeometry.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

constexpr int fadeMilliseconds = 150;
constexpr int scrollMilliseconds = 250;

// Premultiplied, so that a fade to or from transparent keeps its hue instead of passing
// through grey.
QColor mix(const QColor& from, const QColor& to, double t)
{
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    const double alpha = lerp(from.alphaF(), to.alphaF());
    // Two fully transparent ends give an alpha of 0, by which the channels below would be divided.
    if (alpha <= 0)
        return Qt::transparent;
    // From transparent to a colour of red 1 and alpha 0.6, at t = 0.5: alpha is 0.3 and red is 0.5
    // * 0.6 / 0.3 = 1, so only the opacity changes.
    const auto channel = [&](double a, double b) {
        return float(lerp(a * from.alphaF(), b * to.alphaF()) / alpha);
    };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), float(alpha));
}

} // namespace

SidebarListView::SidebarListView(LibrarySidebarState* sidebar, LibrarySidebarState::List list, QWidget* parent)
    : QListView(parent), sidebar_(sidebar), listModel_(new SidebarListModel(sidebar, list, this))
{
    setModel(listModel_);
    // The view is passed twice: as the animations the delegate reads while painting, and as the
    // parent that owns it.
    setItemDelegate(new SidebarRowDelegate(*this, this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // scrollToFolder adds pixel offsets to the scroll bar's value, so the bar has to count pixels
    // and not rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);

    spinnerTimer_.setInterval(activitySpinnerInterval);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        // One step serves all rows, so the spinners of several scanning libraries turn in phase.
        spinnerStep_ = (spinnerStep_ + 1) % activitySpinnerSteps;
        viewport()->update();
    });
    connect(listModel_, &QAbstractItemModel::modelReset, this, &SidebarListView::followSpinners);
    // Only a library row's scan starts or stops the spinners: a change of folder rows' counts
    // looks no further than its rows.
    connect(listModel_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row) {
            const SidebarRow& changed = listModel_->row(row);
            // A mismatch is only a hint: an idle library beside a scanning one also differs from
            // the running timer. followSpinners therefore looks at all rows before it stops
            // anything, and one call settles the whole range.
            if (changed.kind == SidebarRow::Kind::library
                && changed.library->isScanning() != spinnerTimer_.isActive()) {
                followSpinners();
                return;
            }
        }
    });
    connect(&sidebar_->drops().highlights(), &SidebarDropHighlights::highlightChanged, this,
            &SidebarListView::dropHighlightChanged);
    // Rows the model already holds were set before the connections above and sent no signal here.
    followSpinners();
}

QRect SidebarListView::rowRect(int row) const
{
    // In viewport coordinates, so the result moves with scrolling; empty for a row the model does
    // not have.
    return visualRect(listModel_->index(row));
}

// A list view lays every row out again after any change of data, in case a row's size moved, and
// then paints the whole viewport. A row's height follows its kind, which a changed row keeps (a
// change of kinds resets the list): the changed rows alone are painted. Of a range, only the rows
// in view: the item view measures each row it is told of.
void SidebarListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (topLeft.row() == bottomRight.row()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Without height the lower probe would sit at y = -1, find no row and fall back to the last
    // one, so rows out of view would be measured.
    if (viewport()->height() <= 0)
        return;
    const QModelIndex top = indexAt(QPoint(0, 0));
    const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    // With rows 40 to 60 in view, a change of 0 to 499 is cut to 40 to 60, and a change of 0 to 10
    // gives first 40 and last 10, so nothing is painted. When the rows end above the viewport's
    // bottom, the lower probe is invalid and the last row is the limit.
    const int first = std::max(topLeft.row(), top.isValid() ? top.row() : 0);
    const int last = std::min(bottomRight.row(), bottom.isValid() ? bottom.row() : listModel_->rowCount() - 1);
    if (first <= last)
        QAbstractItemView::dataChanged(listModel_->index(first), listModel_->index(last), roles);
}

// --- clicks and keys -------------------------------------------------------------------------------

void SidebarListView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The base handler is not called, so the view starts no selection or drag of its own. The
    // right button does nothing here; its menu comes through contextMenuEvent.
    if (event->button() == Qt::LeftButton)
        handleClick(event->position().toPoint(), Gesture::click);
    event->accept();
}

void SidebarListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the first press of a double click as an ordinary press, so handleClick has
    // already run once with Gesture::click when this runs.
    if (event->button() == Qt::LeftButton)
        handleClick(event->position().toPoint(), Gesture::doubleClick);
    event->accept();
}

// Rows are neither dragged nor rubber-band selected here.
void SidebarListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void SidebarListView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void SidebarListView::handleClick(const QPoint& position, Gesture gesture)
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return;
    // A copy: the calls below may rebuild the model's rows, which would leave a reference
    // dangling.
    const SidebarRow row = listModel_->row(index.row());
    if (row.kind == SidebarRow::Kind::sectionHeader) {
        sidebar_->layoutState().toggleSection(row.sectionKey);
        return;
    }
    const SidebarRowGeometry geometry = rowGeometry(visualRect(index), font(), row);
    switch (row.kind) {
    case SidebarRow::Kind::sectionHeader:
        return;
    case SidebarRow::Kind::library:
        // The chevron is tested first, so that a click on it does not also select the row. Content
        // ignores the gesture: a double click calls clickLibraryRow twice.
        if (geometry.hasDisclosure && geometry.disclosure.contains(position))
            sidebar_->toggleLibraryExpansion(*row.library);
        else if (geometry.content.contains(position))
            sidebar_->clickLibraryRow(row.library);
        else if (gesture == Gesture::click)
            sidebar_->changeListSelection(row.library); // the row's inset: the list's own selection
        return;
    case SidebarRow::Kind::folder:
        // Unlike on a library row, a click on the inset beside the content does nothing.
        if (geometry.hasDisclosure && geometry.disclosure.contains(position))
            sidebar_->toggleFolderExpansion(row.folder.folder->id());
        else if (geometry.content.contains(position) && gesture == Gesture::click)
            sidebar_->clickFolderRow(row.library, row.folder.folder);
        else if (geometry.content.contains(position))
            sidebar_->doubleClickFolderRow(row.folder);
        return;
    }
}

void SidebarListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad modifier is let through because macOS sets it on the arrow keys too. Arrows with
    // any other modifier go to the base class.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || event->modifiers() & ~Qt::KeypadModifier) {
        QListView::keyPressEvent(event);
        return;
    }
    // The list's selection holds libraries only: the arrows pass over headers and folders.
    const QList<SidebarRow>& rows = listModel_->rows();
    const SampleLibraryPtr& selected = sidebar_->libraryManager().selectedLibrary();
    // Stays -1 when nothing is selected or when the selected library is not in this list.
    int current = -1;
    for (int i = 0; i < rows.size() && selected; ++i) {
        if (rows[i].kind == SidebarRow::Kind::library && rows[i].library->id() == selected->id())
            current = i;
    }
    const int step = key == Qt::Key_Down ? 1 : -1;
    // For the rows header, library, folder, library, Down from row 1 passes over 2 and stops at 3,
    // while Up from row 1 passes the header, reaches -1 and changes nothing. Without a current
    // row, Down begins at the first row and Up at the last.
    int next = current >= 0 ? current + step : (step > 0 ? 0 : int(rows.size()) - 1);
    while (next >= 0 && next < rows.size() && rows[next].kind != SidebarRow::Kind::library)
        next += step;
    if (next >= 0 && next < rows.size()) {
        sidebar_->changeListSelection(rows[next].library);
        scrollTo(listModel_->index(next));
    }
    event->accept();
}

void SidebarListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || listModel_->row(index.row()).kind != SidebarRow::Kind::library)
        return;
    QMenu menu(this);
    populateLibraryMenu(menu, sidebar_->rowCommands(), listModel_->row(index.row()).library);
    // exec runs its own event loop, in which the rows may be rebuilt, so no index or row is used
    // after it.
    menu.exec(event->globalPos());
}

// --- scrolling -------------------------------------------------------------------------------------------

bool SidebarListView::scrollToFolder(const QString& folderID)
{
    const int row = listModel_->rowOfFolder(folderID);
    if (row < 0)
        return false;
    QScrollBar* bar = verticalScrollBar();
    const QRect rect = visualRect(listModel_->index(row)); // executes a pending layout first
    // With the bar at 100, a viewport 400 high and the row's centre at y = 500, the target is 100
    // + 500 - 200 = 400. The clamp leaves rows near either end of the list off centre.
    const int target = std::clamp(bar->value() + rect.center().y() - viewport()->height() / 2, bar->minimum(),
                                  bar->maximum());
    // Two running animations would both write the bar's value. The new one starts from wherever
    // the old one left it.
    if (scrollAnimation_)
        scrollAnimation_->stop();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    scrollAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

int SidebarListView::scrollTarget() const
{
    // A stopped animation lives on until its deferred deletion, so a pointer that is not null does
    // not prove that a scroll is under way.
    if (scrollAnimation_ && scrollAnimation_->state() == QAbstractAnimation::Running)
        return scrollAnimation_->endValue().toInt();
    return verticalScrollBar()->value();
}

// --- spinners and drop feedback ----------------------------------------------------------------------------

void SidebarListView::followSpinners()
{
    const QList<SidebarRow>& rows = listModel_->rows();
    const bool scanning = std::any_of(rows.cbegin(), rows.cend(), [](const SidebarRow& row) {
        return row.kind == SidebarRow::Kind::library && row.library->isScanning();
    });
    // Starting a timer that already runs would begin its interval anew and hold up the next step.
    if (scanning && !spinnerTimer_.isActive())
        spinnerTimer_.start();
    else if (!scanning)
        spinnerTimer_.stop();
}

void SidebarListView::dropHighlightChanged(const QString& rowKey)
{
    const bool accepted = sidebar_->drops().highlights().highlight(rowKey).dropAccepted;
    // Only a change of the accepted state fades. Hovering changes the target colour alone, which
    // the repaint at the end shows at once.
    if (accepted != dropAccepted_.value(rowKey)) {
        dropAccepted_.insert(rowKey, accepted);
        Fade& fade = fades_[rowKey];
        // Starting from the colour last painted lets a fade that is reversed halfway go on without
        // a jump. A row not painted yet starts transparent.
        fade.from = shownBackgrounds_.value(rowKey, QColor(Qt::transparent));
        if (fade.animation)
            fade.animation->stop();
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(fadeMilliseconds);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
        connect(animation, &QAbstractAnimation::finished, this, [this, rowKey, animation] {
            // The entry holds a raw pointer to an object that deletes itself, so it has to go
            // before the deletion. If a newer fade has taken the entry over, it stays.
            if (fades_.value(rowKey).animation == animation)
                fades_.remove(rowKey);
            viewport()->update();
        });
        fade.animation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    viewport()->update();
}

// Called from painting, with the colour the row should have now. The target is read afresh each
// time, so a fade follows a highlight that changes while it runs; without a fade the target is
// returned as it is.
QColor SidebarListView::animatedBackground(const QString& rowKey, const QColor& target) const
{
    QColor shown = target;
    const auto fade = fades_.constFind(rowKey);
    if (fade != fades_.constEnd() && fade->animation)
        shown = mix(fade->from, target, fade->animation->currentValue().toDouble());
    shownBackgrounds_.insert(rowKey, shown);
    return shown;
}

// --- drops -----------------------------------------------------------------------------------------------

const SidebarRow* SidebarListView::rowUnderDrag(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    const SidebarRow* row = index.isValid() ? &listModel_->row(index.row()) : nullptr;
    // Headers take no drops, so a drag over one counts as being over no row.
    if (row && row->kind == SidebarRow::Kind::sectionHeader)
        row = nullptr;
    setDragHoverRow(row ? row->key() : QString());
    return row;
}

void SidebarListView::setDragHoverRow(const QString& rowKey)
{
    // Move events keep coming while the pointer stays on a row; the highlights hear only of a
    // change. An empty key stands for no row.
    if (rowKey == dragHoverRow_)
        return;
    if (!dragHoverRow_.isEmpty())
        sidebar_->drops().highlights().setTargeted(dragHoverRow_, false);
    dragHoverRow_ = rowKey;
    if (!rowKey.isEmpty())
        sidebar_->drops().highlights().setTargeted(rowKey, true);
}

void SidebarListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Sets the hover highlight and the proposed action. It may ignore the event, so the accept
    // below has to come after it: Qt sends no move events to a widget that refused the enter.
    dragMoveEvent(event);
    // Refused over a gap or a header, a row further on may still take it.
    if (SidebarDropDelegate::validateDrop(offeredTypes(*event->mimeData())))
        event->accept();
}

void SidebarListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!rowUnderDrag(event->position().toPoint())
        || !SidebarDropDelegate::validateDrop(offeredTypes(*event->mimeData()))) {
        // rowUnderDrag has already targeted the row, even when the types offered do not fit.
        setDragHoverRow(QString());
        event->ignore();
        return;
    }
    // The source offers what it offers (our sample drags only copy): move is proposed only
    // where the drag allows it.
    const Qt::DropAction proposed = SidebarDropDelegate::proposal();
    if (event->possibleActions().testFlag(proposed))
        event->setDropAction(proposed);
    else
        event->acceptProposedAction();
    // Plain accept keeps the action set above, where acceptProposedAction would put the source's
    // proposal back.
    event->accept();
}

void SidebarListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragHoverRow(QString());
    event->accept();
}

void SidebarListView::dropEvent(QDropEvent* event)
{
    const SidebarRow* row = rowUnderDrag(event->position().toPoint());
    // Copied while the pointer into the model's rows still holds, since the calls that follow may
    // cause a rebuild.
    const std::optional<SidebarRow> dropped = row ? std::optional<SidebarRow>(*row) : std::nullopt;
    // Qt sends no leave event after a drop, so the hover highlight is cleared here.
    setDragHoverRow(QString());
    if (!dropped || !SidebarDropDelegate::validateDrop(offeredTypes(*event->mimeData()))) {
        event->ignore();
        return;
    }
    // The mime data is gone once this returns: the providers hold a copy.
    sidebar_->drops().performDrop(*dropped, providersFromMimeData(*event->mimeData()));
    event->acceptProposedAction();
}
