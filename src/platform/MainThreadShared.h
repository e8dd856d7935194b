#pragma once

#include <QObject>
#include <QThread>

#include <memory>
#include <utility>

// Deletes a QObject on its own thread: from any other thread the deletion is handed to it.
struct OwnThreadDelete {
    void operator()(QObject* object) const
    {
        if (QThread::currentThread() == object->thread())
            delete object;
        else
            object->deleteLater();
    }
};

// Shared ownership of a QObject that must be torn down on its own (the main) thread: a last
// reference dropped on a worker thread hands the deletion to the object's thread.
template <typename T, typename... Args>
std::shared_ptr<T> makeMainThreadShared(Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), OwnThreadDelete());
}
