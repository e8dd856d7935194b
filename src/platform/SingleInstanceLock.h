#pragma once

#include <QString>

#include <memory>

// One running instance per user: an exclusive lock on a file in the application-support folder,
// held for the life of the object. The system drops the lock when the process ends, however it
// ends, so a crash never leaves a stale lock behind.
class SingleInstanceLock {
public:
    // The lock, or nothing when another instance holds it (or the file cannot be made; then
    // `error` says why).
    static std::unique_ptr<SingleInstanceLock> acquire(const QString& lockFile, QString* error = nullptr);
    // "Cratewright/instance.lock" in the application-support folder.
    static QString defaultLockFile();

    // Whether this process holds a lock: then no other instance runs, and whatever temporary
    // files of the program it did not make itself are leftovers of one that ended.
    static bool isHeld();
    // The folder under the system's temporary folder that the held lock covers, named after the
    // lock file: this instance's working files, which no instance of another data folder ever
    // touches. Empty while no lock is held, or when that folder is not this user's alone.
    static QString temporaryFolder();

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    SingleInstanceLock(int fd, QString temporaryFolder) : fd_(fd), temporaryFolder_(std::move(temporaryFolder)) {}
    int fd_;
    QString temporaryFolder_;
};
