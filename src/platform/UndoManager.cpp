/*
 * Holds steps, each a group of handlers, on an undo and a redo stack. A replay takes the top step
 * off its stack and runs its handlers while current_ carries the step's id; registrations that
 * bring this id back gather in one step on the stack their replay kind selects. Fresh
 * registrations share a step until the event loop turns or a replay begins.
 */
#include "platform/UndoManager.h"

#include <QTimer>

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(QObject* target, Handler handler, Origin origin)
{
    QList<Step>& stack = origin.replay == Replay::undoing ? redoStack_ : undoStack_;
    Step* step = nullptr;
    if (origin.replay == Replay::none) {
        redoStack_.clear();
        if (!undoStack_.isEmpty() && undoStack_.last().id == openFreshStep_)
            step = &undoStack_.last();
    } else {
        // The whole stack is searched, since other steps may have been pushed before a late
        // inverse registers. Fresh steps have origin 0 and ids start at 1, so none of them
        // matches.
        for (Step& candidate : stack)
            if (candidate.origin == origin.step)
                step = &candidate;
    }
    if (step == nullptr) {
        stack.append(Step{nextId_++, origin.replay == Replay::none ? 0 : origin.step, {}, {}});
        step = &stack.last();
        if (origin.replay == Replay::none) {
            openFreshStep_ = step->id;
            QTimer::singleShot(0, this, [this, id = step->id] {
                // A replay may have closed this step and a newer one opened in the same turn; that
                // one must stay open.
                if (openFreshStep_ == id)
                    openFreshStep_ = 0;
            });
        }
    }
    step->actions.append(Action{target, std::move(handler)});
    lastStep_ = step->id;
    emit stateChanged();
}

void UndoManager::registerUndo(QObject* target, Handler handler)
{
    registerUndo(target, std::move(handler), Origin{Replay::none, 0});
}

void UndoManager::setActionName(const QString& name)
{
    // The step may have been replayed or cleared since; the name is then dropped.
    if (Step* step = findStep(lastStep_)) {
        step->name = name;
        emit stateChanged();
    }
}

bool UndoManager::canUndo() const { return !undoStack_.isEmpty(); }
bool UndoManager::canRedo() const { return !redoStack_.isEmpty(); }
QString UndoManager::undoActionName() const { return undoStack_.isEmpty() ? QString() : undoStack_.last().name; }
QString UndoManager::redoActionName() const { return redoStack_.isEmpty() ? QString() : redoStack_.last().name; }

void UndoManager::undo() { replayTop(undoStack_, Replay::undoing); }
void UndoManager::redo() { replayTop(redoStack_, Replay::redoing); }

void UndoManager::removeAllActions()
{
    undoStack_.clear();
    redoStack_.clear();
    openFreshStep_ = 0;
    lastStep_ = 0;
    emit stateChanged();
}

void UndoManager::replayTop(QList<Step>& from, Replay replay)
{
    // A handler that calls undo() or redo() itself changes nothing.
    if (from.isEmpty() || current_.replay != Replay::none)
        return;
    // Taken off as a copy, so handlers can register or clear the stacks while its actions are
    // being run.
    const Step step = from.takeLast();
    openFreshStep_ = 0;
    current_ = Origin{replay, step.id};
    // Handlers run in reverse order of registration, as the step's actions were done.
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it)
        if (it->target)
            it->handler(it->target.data());
    current_ = Origin{};
    emit stateChanged();
}

UndoManager::Step* UndoManager::findStep(quint64 id)
{
    if (id == 0)
        return nullptr;
    for (QList<Step>* stack : {&undoStack_, &redoStack_})
        for (Step& step : *stack)
            if (step.id == id)
                return &step;
    return nullptr;
}
