#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

// Takes Ctrl+Z and Ctrl+Shift+Z for the editor's cue undo and redo while the editor says it is
// active and has a step to take; otherwise the keys go on to the application (its Edit menu's
// Undo and Redo, or the focused text field). An application-wide event filter rather than a
// shortcut: it answers the key's shortcut override, so no menu shortcut fires, and swallows the
// key itself. The actions run on the next turn of the event loop, outside the key handling.
class CueUndoKeyboardMonitor : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        bool canUndo = false;
        bool canRedo = false;
        std::function<void()> onUndo;
        std::function<void()> onRedo;
        bool isActive = false;
    };

    explicit CueUndoKeyboardMonitor(QObject* parent = nullptr);
    ~CueUndoKeyboardMonitor() override;

    // The latest inputs: the next key press acts on them.
    void update(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The action the key stands for now, or none.
    std::function<void()> actionFor(const QKeyEvent& key) const;

    Inputs inputs_;
};
