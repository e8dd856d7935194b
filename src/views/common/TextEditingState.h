#pragma once

#include <QObject>

// Whether an inline text field of the window is open for typing. Window-wide keys that a
// text field needs (Space) stand down while it is. One per process; main thread only.
class TextEditingState : public QObject {
    Q_OBJECT
public:
    static TextEditingState& shared();

    bool isEditing() const { return isEditing_; }
    // A single flag, not a count: the last writer wins.
    void setIsEditing(bool value);

signals:
    void isEditingChanged();

private:
    TextEditingState() = default;
    bool isEditing_ = false;
};
