#pragma once

#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

// Starts a window action after the caller has returned, like the window's own actions; nobody
// waits for it. Nothing starts once the context is gone.
inline void startTask(QObject* context, std::function<QCoro::Task<>()> operation)
{
    QMetaObject::invokeMethod(
        context,
        [operation = std::move(operation)] {
            QCoro::Task<> task = operation();
            Q_UNUSED(task);
        },
        Qt::QueuedConnection);
}
