#pragma once

#include "views/main/sidebar/SidebarArguments.h"

#include <QWidget>

#include <memory>

class LibrarySidebarState;
class QToolButton;
class SidebarListView;
class SidebarStatusRow;

// The main window's sidebar column: the "Samples" list above a draggable divider, the
// collections list below it, and at the bottom the scan or pre-caching status and the "Add"
// menu. Its state and rules are the LibrarySidebarState it owns; this class lays them out and
// passes the divider's drags on.
class LibrarySidebar : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySidebar(SidebarArguments arguments, QWidget* parent = nullptr);
    ~LibrarySidebar() override;

    LibrarySidebarState& model() const { return *model_; }
    SidebarListView* sampleList() const { return sampleList_; }
    SidebarListView* collectionList() const { return collectionList_; }
    // The 1-point line under the "Samples" list and the band over it that takes the drags.
    QWidget* divider() const { return divider_; }
    QWidget* dividerHandle() const { return dividerHandle_; }
    SidebarStatusRow* statusRow() const { return statusRow_; }
    QToolButton* addButton() const { return addButton_; }

    // Above the collections list.
    static constexpr int collectionListPadding = 8;
    static constexpr int dividerHandleHeight = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class DividerHandle;
    void relayout();
    void scrollToFolder(const QString& folderID);

    std::unique_ptr<LibrarySidebarState> model_;
    SidebarListView* sampleList_;
    SidebarListView* collectionList_;
    QWidget* divider_;
    QWidget* dividerHandle_;
    QWidget* bottomStrip_;
    SidebarStatusRow* statusRow_;
    QToolButton* addButton_;
    bool appeared_ = false;
};
