#pragma once

#include "views/editor/slices/SliceLabelTextField.h"

#include <QListView>
#include <QPointer>
#include <QToolButton>

#include <memory>

class QMenu;
class SliceListModel;
class SliceRowDelegate;
class WaveformEditorState;

// The list of slices under the waveform. A click selects a slice (unless a label is being
// edited), a double click on a slice with a cue point opens its label for editing, the play
// and delete buttons act on their row, and the context menu renames or deletes. While a label
// is edited its row carries the text field with its save and cancel buttons.
class SliceListView : public QListView {
    Q_OBJECT
public:
    explicit SliceListView(WaveformEditorState* state, QWidget* parent = nullptr);
    ~SliceListView() override;

    SliceListModel* sliceModel() const { return model_; }
    // The open label editor's parts; null while no label is edited.
    SliceLabelTextField* labelField() const { return field_; }
    QToolButton* cancelButton() const { return cancel_; }

    // A row's parts in viewport coordinates, for the row of slice `sliceIndex`.
    QRect rowRect(int sliceIndex) const;
    QRect playButtonRect(int sliceIndex) const;
    QRect deleteButtonRect(int sliceIndex) const;
    QString toolTipAt(QPoint viewportPoint) const;
    // The row's menu, or null for a slice without a cue point.
    std::unique_ptr<QMenu> contextMenuForRow(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void stateChanged();
    void openEditor();
    void closeEditor();
    void placeEditor();

    WaveformEditorState* state_;
    SliceListModel* model_;
    SliceRowDelegate* delegate_;
    QPointer<QWidget> editor_;
    QPointer<SliceLabelTextField> field_;
    QPointer<QToolButton> cancel_;
    int editedSlice_ = -1;
};
