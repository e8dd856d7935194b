#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>

#include <functional>
#include <memory>

// One running Cratewright per user: two instances would each keep their own copy of the
// libraries, tags and pitch index and overwrite each other's when they save.
struct InstanceCheck {
    static inline const QString alreadyRunningMessage = QStringLiteral("Cratewright is already running.");

    // False when another instance runs: the user has been told (a line on standard output and
    // `alert`) and this start ends. When the lock cannot be taken at all (a read-only home) the
    // start goes on without it.
    bool mayStart = true;
    std::unique_ptr<SingleInstanceLock> lock;

    static InstanceCheck run(const QString& lockFile, const std::function<void(const QString&)>& alert);
    // The alert the application shows: a message box.
    static void showAlert(const QString& message);
};
