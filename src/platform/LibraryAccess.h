#pragma once

#include "platform/SecurityScopedAccess.h"

#include <QString>

// Brackets a library's folder with security-scoped access for the life of one operation, or
// until stop(); stops only an access that was granted, and only once.
class LibraryAccess {
public:
    explicit LibraryAccess(QString url) : url_(std::move(url)), started_(SecurityScopedAccess::startAccessing(url_)) {}
    ~LibraryAccess() { stop(); }
    LibraryAccess(const LibraryAccess&) = delete;
    LibraryAccess& operator=(const LibraryAccess&) = delete;

    bool granted() const { return started_; }
    void stop()
    {
        if (started_)
            SecurityScopedAccess::stopAccessing(url_);
        started_ = false;
    }

private:
    QString url_;
    bool started_;
};
