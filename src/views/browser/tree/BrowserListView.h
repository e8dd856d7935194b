#pragma once

#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/ListNameWidth.h"

#include <QListView>
#include <QPointer>
#include <QTimer>

#include <functional>

class BrowserItemModel;
class QMenu;
class RenameEditor;
class SampleBrowserState;

// The browser's list, tree and flat alike: the rows of BrowserItemModel painted by
// BrowserRowDelegate. Clicks, double clicks, the rows' buttons and disclosure triangles, the
// context menus and the five keys go to the browser's model; the view keeps no selection of
// its own. While a row is renamed, its field lies over it. Sample and folder rows can be
// dragged; drops go where the browser's model says the pointer is.
class BrowserListView : public QListView {
    Q_OBJECT
public:
    // Points the pointer travels with the button down before a row is dragged.
    static constexpr double dragThreshold = 4.0;

    explicit BrowserListView(SampleBrowserState& browser, QWidget* parent = nullptr);
    ~BrowserListView() override;

    BrowserItemModel* itemModel() const { return itemModel_; }
    BrowserRowDelegate* rowDelegate() const { return delegate_; }
    RenameEditor* renameEditor() const;
    // The context menu of a row, as it would open now (tests look at it, then close it).
    QMenu* makeContextMenu(int row, QWidget* parent);
    // Where a row lies in the viewport.
    QRect rowRect(int row) const;
    // What the row shows now of its name, badges and columns, as painted.
    BrowserRowDelegate::Fit rowFit(int row) const;

    // Room kept clear above the first row (the header) and below the last (the player).
    void setInsets(int top, int bottom) { setViewportMargins(0, top, 0, bottom); }

    // Replaceable so that tests can look at the menu instead of waiting in it.
    void setMenuRunner(std::function<void(QMenu*, const QPoint&)> runner) { runMenu_ = std::move(runner); }

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Part { none, disclosure, selectionCircle, playButton, row };
    Part partAt(int row, const QPoint& position) const;
    void pressPart(int row, Part part, Qt::KeyboardModifiers modifiers);
    void followRename();
    void placeRenameEditor();
    void focusRenameField(const QString& id);
    void scrollToRow(const QString& id);
    bool showsSpinner(int first, int last) const;
    // Tells the delegate the room the list's names take, measured again after a change: a list
    // of some thousand rows at once, a longer one a slice at each turn of the event loop.
    void fitColumnsToList() const;
    void dragRow(int row);

    SampleBrowserState& browser_;
    BrowserItemModel* itemModel_;
    BrowserRowDelegate* delegate_;
    mutable ListNameWidth nameWidth_;
    mutable QTimer measureTimer_;
    QPointer<RenameEditor> renameEditor_;
    int pressedRow_ = -1;
    Part pressedPart_ = Part::none;
    QPointF pressPosition_;
    QTimer spinnerTimer_;
    int spinnerPhase_ = 0;
    std::function<void(QMenu*, const QPoint&)> runMenu_;
};
