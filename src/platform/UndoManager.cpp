#include "platform/UndoManager.h"

#include <QTimer>

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(QObject* target, Handler handler)
{
    QList<Step>& stack = replay_ == Replay::undoing ? redoStack_ : undoStack_;
    // Registrations of one event-loop turn form one step.
    if (!groupOpen_ || lastStack_ != &stack || stack.isEmpty()) {
        stack.append(Step{});
        groupOpen_ = true;
        lastStack_ = &stack;
        QTimer::singleShot(0, this, [this] { groupOpen_ = false; });
    }
    stack.last().actions.append(Action{target, std::move(handler)});
    if (replay_ == Replay::none)
        redoStack_.clear();
    emit stateChanged();
}

void UndoManager::setActionName(const QString& name)
{
    if (lastStack_ == nullptr || lastStack_->isEmpty())
        return;
    lastStack_->last().name = name;
    emit stateChanged();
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
    groupOpen_ = false;
    emit stateChanged();
}

void UndoManager::replayTop(QList<Step>& from, Replay replay)
{
    if (from.isEmpty())
        return;
    Step step = from.takeLast();
    groupOpen_ = false;
    ReplayScope scope(this, replay);
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it)
        if (it->target)
            it->handler(it->target.data());
    emit stateChanged();
}

UndoManager::ReplayScope::ReplayScope(UndoManager* manager, Replay replay)
    : manager_(manager), previous_(manager ? manager->replay_ : Replay::none)
{
    if (manager_)
        manager_->replay_ = replay;
}

UndoManager::ReplayScope::~ReplayScope()
{
    if (manager_)
        manager_->replay_ = previous_;
}
