#pragma once

#include <QToolBar>

class ContentViewState;
class QAction;
class QLabel;

// The window's toolbar: the selected library's name as the browser column's title at its
// leading end; Refresh, the selection count, Copy to Library, Export and the
// inspector toggle, shown or left out as the window's state says; never disabled.
class ContentToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit ContentToolbar(ContentViewState& model, QWidget* parent = nullptr);

    QAction* refreshAction() const { return refresh_; }
    QAction* selectionCountAction() const { return count_; }
    QAction* copyToLibraryAction() const { return copy_; }
    QAction* exportAction() const { return export_; }
    QAction* inspectorAction() const { return inspector_; }
    QLabel* selectionCountLabel() const { return countLabel_; }
    QLabel* titleLabel() const { return title_; }

private:
    void follow();
    void followTitle();

    ContentViewState& model_;
    QLabel* title_;
    QMetaObject::Connection titleConnection_;
    QAction* refresh_;
    QAction* count_;
    QLabel* countLabel_;
    QAction* copy_;
    QAction* export_;
    QAction* inspector_;
};
