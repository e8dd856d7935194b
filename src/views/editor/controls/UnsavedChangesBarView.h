#pragma once

#include "views/editor/UnsavedChangesBar.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class WaveformEditorState;

// The bar over the waveform's bottom trailing corner while edits are unsaved: "Audio modified"
// with Save and Discard, "File changed on disk" with Save as New Sample and Discard, or "Cues
// modified" with undo, redo, Save and Discard; a failure's reason in place of the message, or
// with Dismiss alone when nothing is pending. White on a dark translucent rounded background;
// hidden while there is nothing to say.
class UnsavedChangesBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int outerPadding = 8;

    explicit UnsavedChangesBarView(WaveformEditorState* state, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return message_; }
    QToolButton* undoButton() const { return undo_; }
    QToolButton* redoButton() const { return redo_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* discardButton() const { return discard_; }

    // Shows, hides and fills the bar from the state; the parent places it by its size hint.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    QList<QWidget*> buttons() const;
    QSize messageSize() const;

    WaveformEditorState* state_;
    UnsavedChangesBar shown_;
    QLabel* message_;
    QToolButton* undo_;
    QToolButton* redo_;
    QPushButton* save_;
    QPushButton* discard_;
};
