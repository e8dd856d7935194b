#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// A small undo stack for operations whose inverse is itself asynchronous. A step is a group of
// handlers registered between two event-loop turns; each handler runs its inverse later and that
// inverse registers its own inverse. A registration made while an undo (or redo) of this manager
// is being carried out lands on the redo (or undo) stack; the caller marks that span with
// `ReplayScope` because the inverse finishes after undo() has returned.
class UndoManager : public QObject {
    Q_OBJECT

public:
    enum class Replay { none, undoing, redoing };
    using Handler = std::function<void(QObject* target)>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // The target is held weakly: a handler whose target is gone does nothing.
    void registerUndo(QObject* target, Handler handler);
    // Names the step being recorded (the newest on the stack it went to).
    void setActionName(const QString& name);

    bool canUndo() const;
    bool canRedo() const;
    QString undoActionName() const;
    QString redoActionName() const;

    void undo();
    void redo();
    void removeAllActions();

    // Whether the step being replayed right now is an undo or a redo.
    Replay replaying() const { return replay_; }

    // Marks the work of one replayed step, which may end after undo()/redo() returned:
    // registrations inside the scope go where the replay sends them.
    class ReplayScope {
    public:
        ReplayScope(UndoManager* manager, Replay replay);
        ~ReplayScope();
        ReplayScope(const ReplayScope&) = delete;
        ReplayScope& operator=(const ReplayScope&) = delete;

    private:
        QPointer<UndoManager> manager_;
        Replay previous_;
    };

signals:
    void stateChanged();

private:
    struct Action {
        QPointer<QObject> target;
        Handler handler;
    };
    struct Step {
        QList<Action> actions;
        QString name;
    };

    void replayTop(QList<Step>& from, Replay replay);

    QList<Step> undoStack_;
    QList<Step> redoStack_;
    Replay replay_ = Replay::none;
    QList<Step>* lastStack_ = nullptr;
    bool groupOpen_ = false;
};
