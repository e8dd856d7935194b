#include "views/editor/slices/SliceLabelTextField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

SliceLabelTextField::SliceLabelTextField(const QString& text, std::function<void(const QString&)> onText,
                                         std::function<void()> onCommit, std::function<void()> onCancel,
                                         QWidget* parent)
    : QLineEdit(text, parent),
      onText_(std::move(onText)),
      onCommit_(std::move(onCommit)),
      onCancel_(std::move(onCancel))
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& value) {
        if (onText_)
            onText_(value);
    });
    // Focused once it is on screen, not while it is being made.
    QTimer::singleShot(0, this, [this] {
        if (window() && isVisible())
            setFocus(Qt::OtherFocusReason);
        selectAll();
        hasFocused_ = true;
    });
}

void SliceLabelTextField::setBoundText(const QString& text)
{
    if (QLineEdit::text() != text)
        setText(text);
}

void SliceLabelTextField::finish(bool commit)
{
    if (finished_)
        return;
    finished_ = true;
    // A copy: the action may end the edit and with it this field.
    const std::function<void()> action = commit ? onCommit_ : onCancel_;
    if (action)
        action();
}

void SliceLabelTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        finish(true);
        return;
    case Qt::Key_Escape:
        event->accept();
        finish(false);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void SliceLabelTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own menu and a switch to another application leave the edit open.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (hasFocused_)
        finish(true);
}
