/*
 * Builds the sidebar's widgets around a model created first, and places them by hand in
 * relayout(), not through a layout of the column's own. The bottom strip takes the height it asks
 * for, and the two lists share what is left, split where the model says. A divider drag goes to
 * the model's layout state; changes of the height rules come back as a signal that runs relayout()
 * again, as do resizes and changes of the status strip. The child widgets use the model by plain
 * pointer, so they must be gone before it is.
 */
#include "views/main/sidebar/LibrarySidebar.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarListView.h"
#include "views/main/sidebar/SidebarStatusRow.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The text colour at an alpha of 40 out of 255, about 16 percent. It is read at each paint, so the
// line follows a change of palette.
QColor separatorColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlpha(40);
    return color;
}

// A horizontal line one point high in the separator colour.
class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), separatorColor(palette()));
    }
};

} // namespace

// The transparent band over the divider line. Its drag's translation is taken in its own
// coordinates, which move with the height it sets.
class LibrarySidebar::DividerHandle : public QWidget {
public:
    DividerHandle(LibrarySidebarState* model, QWidget* parent) : QWidget(parent), model_(model)
    {
        setObjectName(QStringLiteral("sidebarDividerHandle"));
        setCursor(Qt::SizeVerCursor);
        // With no background and no paint code of its own, the band lets the line under it show
        // through.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        dragging_ = false;
        grabbedAt_ = event->position().y();
        // The start of a drag is judged in global coordinates, the translation in the band's own,
        // so both positions are kept.
        pressedGlobal_ = event->globalPosition();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!pressed_)
            return;
        // A drag begins once the pointer has moved a point.
        if (!dragging_ && (event->globalPosition() - pressedGlobal_).manhattanLength() < 1)
            return;
        dragging_ = true;
        // Grabbed at 3 and now at 8, the pointer has moved 5. Once the band has followed by 5, the
        // same pointer position reads 3 again and gives 0, so the value is relative to where the
        // band is now, not to where the drag began.
        model_->layoutState().dividerDragChanged(event->position().y() - grabbedAt_);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !pressed_)
            return;
        pressed_ = false;
        // A click without movement never told the model of a drag, so it ends none.
        if (dragging_)
            model_->layoutState().dividerDragEnded();
        dragging_ = false;
    }

private:
    LibrarySidebarState* model_;
    bool pressed_ = false;
    bool dragging_ = false;
    double grabbedAt_ = 0;
    QPointF pressedGlobal_;
};

LibrarySidebar::LibrarySidebar(SidebarArguments arguments, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<LibrarySidebarState>(std::move(arguments)))
{
    setObjectName(QStringLiteral("sidebar"));
    setWindowTitle(QStringLiteral("Cratewright"));
    setAutoFillBackground(true);
    LibrarySidebarState* model = model_.get();

    sampleList_ = new SidebarListView(model, LibrarySidebarState::List::samples, this);
    sampleList_->setObjectName(QStringLiteral("sampleLibraryList"));
    collectionList_ = new SidebarListView(model, LibrarySidebarState::List::collections, this);
    collectionList_->setObjectName(QStringLiteral("collectionList"));
    divider_ = new SeparatorLine(this);
    dividerHandle_ = new DividerHandle(model, this);

    bottomStrip_ = new QWidget(this);
    statusRow_ = new SidebarStatusRow(&model->statusStrip(), bottomStrip_);
    addButton_ = new QToolButton(bottomStrip_);
    addButton_->setObjectName(QStringLiteral("sidebarAddButton"));
    addButton_->setText(QStringLiteral("Add"));
    addButton_->setIcon(SymbolIcons::icon(QStringLiteral("plus")));
    addButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton_->setPopupMode(QToolButton::InstantPopup);
    addButton_->setAutoRaise(true);
    // A borderless menu button: the label alone, without the style's drop-down arrow.
    addButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* menu = new QMenu(addButton_);
    const SidebarArguments& given = model->arguments();
    // Copies the callback into the menu action; an empty one leaves an item that does nothing.
    const auto call = [](const std::function<void()>& callback) {
        return [callback] {
            if (callback)
                callback();
        };
    };
    menu->addAction(SymbolIcons::icon(QStringLiteral("waveform")), QStringLiteral("Add Sample Library..."), this,
                    call(given.onAddMasterLibrary));
    menu->addSeparator();
    menu->addAction(SymbolIcons::icon(QStringLiteral("folder")), QStringLiteral("Add Collection..."), this,
                    call(given.onAddLibrary));
    menu->addAction(SymbolIcons::icon(QStringLiteral("plus.rectangle.on.folder")), QStringLiteral("New Collection..."),
                    this, call(given.onNewLibrary));
    // The button does not take ownership of a menu set this way; the parent given above does.
    addButton_->setMenu(menu);

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(8, 8, 8, 8);
    addRow->addWidget(addButton_);
    addRow->addStretch(1);
    auto* strip = new QVBoxLayout(bottomStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(statusRow_);
    strip->addWidget(new SeparatorLine(bottomStrip_));
    strip->addLayout(addRow);

    connect(model, &LibrarySidebarState::heightRulesChanged, this, &LibrarySidebar::relayout);
    // A change of status can alter the strip's height, and with it the space left for the lists.
    connect(&model->statusStrip(), &SidebarStatusStrip::changed, this, &LibrarySidebar::relayout);
    connect(model, &LibrarySidebarState::scrollRequested, this, &LibrarySidebar::scrollToFolder);
    // The model did its first rebuild in its constructor, before these connections existed, so the
    // first layout is asked for here.
    relayout();
}

// Left to QWidget's destructor, the children would be deleted only after model_ had gone with the
// members. Only direct children are collected, because each deletes its own children and a deeper
// list would hold pointers already freed.
LibrarySidebar::~LibrarySidebar()
{
    // The lists and their delegates read the model: they go first.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
}

void LibrarySidebar::relayout()
{
    const int w = width();
    // Drops the cached size hint, so that the height read next is that of the strip's present
    // contents.
    bottomStrip_->layout()->invalidate();
    const int stripHeight = bottomStrip_->sizeHint().height();
    const int available = std::max(0, height() - stripHeight);
    bottomStrip_->setGeometry(0, available, w, stripHeight);

    int top = 0;
    const bool area = model_->showsSampleLibraryArea();
    if (area) {
        // The upper bound keeps one point for the line. With 600 available and 200.4 asked for,
        // the list is 200 high, the line is at 200 and the collections list runs from 209 for 391
        // points.
        const int listHeight = std::clamp(int(std::lround(model_->sampleListHeight(available))), 0,
                                          std::max(0, available - 1));
        sampleList_->setGeometry(0, 0, w, listHeight);
        divider_->setGeometry(0, listHeight, w, 1);
        // Centred on the line: half a point above it and half below, rounded down.
        dividerHandle_->setGeometry(0, listHeight - (dividerHandleHeight - 1) / 2, w, dividerHandleHeight);
        top = listHeight + 1;
    }
    sampleList_->setVisible(area);
    divider_->setVisible(area);
    dividerHandle_->setVisible(area);
    // The band overlaps its neighbours and must stay in front of them to get the mouse.
    dividerHandle_->raise();
    // Capped at the available height, so a very short column gives the collections list a height
    // of 0, not a negative one.
    const int listTop = std::min(available, top + collectionListPadding);
    collectionList_->setGeometry(0, listTop, w, available - listTop);
}

// Both lists are asked, since the request carries only a folder id and not the list it belongs to.
void LibrarySidebar::scrollToFolder(const QString& folderID)
{
    sampleList_->scrollToFolder(folderID);
    collectionList_->scrollToFolder(folderID);
}

void LibrarySidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LibrarySidebar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. The collapsed sections are loaded once, at the first show made by the program.
    if (!appeared_ && !event->spontaneous()) {
        appeared_ = true;
        model_->layoutState().loadCollapsedSections();
    }
}
