#pragma once

#include "platform/SecurityScopedAccess.h"

#include <QString>

// Brackets a library's folder with security-scoped access for the life of one operation;
// stops only an access that was granted.
class LibraryAccess {
public:
    explicit LibraryAccess(QString url) : url_(std::move(url)), started_(SecurityScopedAccess::startAccessing(url_)) {}
    ~LibraryAccess()
    {
        if (started_)
            SecurityScopedAccess::stopAccessing(url_);
    }
    LibraryAccess(const LibraryAccess&) = delete;
    LibraryAccess& operator=(const LibraryAccess&) = delete;

private:
    QString url_;
    bool started_;
};
