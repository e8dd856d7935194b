#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// A small undo stack for operations whose inverse is itself asynchronous. A handler only starts
// its inverse; the inverse finishes later and registers its own inverse then. So a registration
// says where it comes from: a fresh action (goes on the undo stack and clears redo), or the
// inverse started by undo() (goes on the redo stack) or by redo() (goes on the undo stack).
// A handler learns its origin from currentOrigin() while undo()/redo() invokes it and hands it
// to the inverse, which passes it back on registration; registrations with the same origin form
// one step, however late they arrive. Fresh registrations of one event-loop turn form one step.
class UndoManager : public QObject {
    Q_OBJECT

public:
    enum class Replay { none, undoing, redoing };
    struct Origin {
        Replay replay = Replay::none;
        quint64 step = 0; // the replayed step
    };
    using Handler = std::function<void(QObject* target)>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // The target is held weakly: a handler whose target is gone is not invoked.
    void registerUndo(QObject* target, Handler handler, Origin origin);
    void registerUndo(QObject* target, Handler handler);
    // Names the step that took the latest registration.
    void setActionName(const QString& name);

    bool canUndo() const;
    bool canRedo() const;
    QString undoActionName() const;
    QString redoActionName() const;

    void undo();
    void redo();
    void removeAllActions();

    // The origin of the step being replayed; Replay::none outside undo()/redo().
    Origin currentOrigin() const { return current_; }

signals:
    void stateChanged();

private:
    struct Action {
        QPointer<QObject> target;
        Handler handler;
    };
    struct Step {
        quint64 id = 0;
        quint64 origin = 0; // the replayed step this one answers, 0 for a fresh action
        QList<Action> actions;
        QString name;
    };

    void replayTop(QList<Step>& from, Replay replay);
    Step* findStep(quint64 id);

    QList<Step> undoStack_;
    QList<Step> redoStack_;
    Origin current_;
    quint64 nextId_ = 1;
    quint64 lastStep_ = 0;
    quint64 openFreshStep_ = 0; // fresh step still taking this event-loop turn's registrations
};
