#pragma once

#include "views/main/sidebar/LibrarySidebarState.h"
#include "views/main/sidebar/SidebarRowAnimations.h"

#include <QColor>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QTimer>

class QPropertyAnimation;
class QVariantAnimation;
class SidebarListModel;
struct SidebarRow;

// One of the sidebar's two lists. Clicks are sent to the sidebar model by the part of the row
// they hit (chevron or content); Up and Down move the selection between libraries; a library's
// context menu changes it. The list's selection is drawn from the model's state, never kept
// by the view.
class SidebarListView : public QListView, public SidebarRowAnimations {
    Q_OBJECT
public:
    SidebarListView(LibrarySidebarState* sidebar, LibrarySidebarState::List list, QWidget* parent = nullptr);

    SidebarListModel* listModel() const { return listModel_; }
    // Scrolls, animated, so that the folder's row is centred; false when no row shows it.
    bool scrollToFolder(const QString& folderID);
    // Where the scroll now under way ends, or the current position.
    int scrollTarget() const;

    int spinnerStep() const override { return spinnerStep_; }
    QColor animatedBackground(const QString& rowKey, const QColor& target) const override;
    QRect rowRect(int row) const;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Gesture { click, doubleClick };
    void handleClick(const QPoint& position, Gesture gesture);
    void followSpinners();
    void dropHighlightChanged(const QString& rowKey);
    // The row under a drag, or none; moves the hover highlight to it.
    const SidebarRow* rowUnderDrag(const QPoint& position);
    void setDragHoverRow(const QString& rowKey);

    struct Fade {
        QColor from;
        QVariantAnimation* animation = nullptr;
    };

    LibrarySidebarState* sidebar_;
    SidebarListModel* listModel_;
    QTimer spinnerTimer_;
    int spinnerStep_ = 0;
    QHash<QString, bool> dropAccepted_;
    QString dragHoverRow_;
    QHash<QString, Fade> fades_;
    mutable QHash<QString, QColor> shownBackgrounds_;
    QPointer<QPropertyAnimation> scrollAnimation_;
};
