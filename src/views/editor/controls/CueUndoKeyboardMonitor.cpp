/*
 * Filters the application's key events against the inputs last given to update(). A key stroke is
 * looked up twice by actionFor(), at its shortcut override and at its press; both are swallowed,
 * but only the press queues the action.
 */
#include "views/editor/controls/CueUndoKeyboardMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

CueUndoKeyboardMonitor::CueUndoKeyboardMonitor(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

CueUndoKeyboardMonitor::~CueUndoKeyboardMonitor()
{
    // During late shutdown the application object may already be gone, and instance() is then
    // null.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void CueUndoKeyboardMonitor::update(Inputs inputs)
{
    inputs_ = std::move(inputs);
}

std::function<void()> CueUndoKeyboardMonitor::actionFor(const QKeyEvent& key) const
{
    // Alt and other modifiers do not matter; Shift chooses redo.
    if (!inputs_.isActive || !(key.modifiers() & Qt::ControlModifier) || key.key() != Qt::Key_Z)
        return {};
    if (key.modifiers() & Qt::ShiftModifier)
        return inputs_.canRedo ? inputs_.onRedo : std::function<void()>{};
    return inputs_.canUndo ? inputs_.onUndo : std::function<void()>{};
}

bool CueUndoKeyboardMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Keys pass through their window before reaching the focused widget: taken once, there.
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A copy, so a later update() does not change an action already queued.
    std::function<void()> action = actionFor(*key);
    if (!action)
        return false;
    event->accept();
    // Queuing at the override too would take two steps for one press. With this as context, a
    // pending action is dropped if the monitor is destroyed.
    if (type == QEvent::KeyPress)
        QTimer::singleShot(0, this, std::move(action));
    return true;
}
