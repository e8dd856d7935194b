#pragma once

#include <QLineEdit>

#include <functional>

// The single-line field in which a slice's cue label is typed. Every change of its text goes
// to `onText`; Return commits, Escape cancels, and leaving the field after it was focused
// commits. One field serves one edit: after the first commit or cancel it reports nothing more,
// whatever focus changes follow (it is torn down while it still has the focus). It takes the
// focus and selects its text on the turn of the event loop after it is made.
class SliceLabelTextField : public QLineEdit {
    Q_OBJECT
public:
    SliceLabelTextField(const QString& text, std::function<void(const QString&)> onText,
                        std::function<void()> onCommit, std::function<void()> onCancel, QWidget* parent = nullptr);

    // The bound text changed outside: taken over only when it differs, so that the caret and
    // the selection survive typing.
    void setBoundText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finish(bool commit);

    std::function<void(const QString&)> onText_;
    std::function<void()> onCommit_;
    std::function<void()> onCancel_;
    bool hasFocused_ = false;
    bool finished_ = false;
};
