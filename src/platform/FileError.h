#pragma once

#include <QString>

#include <optional>

// A failed file-system call: the system's error number, and its own description for people.
// Callers decide by the number ("the disk is full"), never by the text.
class FileError {
public:
    // Not a system error: a name ending in ".wav" that is a pipe, a device or a folder.
    static constexpr int notRegular = -1;

    explicit FileError(int code) : code_(code) {}
    // The error the last system call left in errno.
    static FileError last();

    int code() const { return code_; }
    // The system's description ("No space left on device").
    QString text() const;
    // The destination has no room left: the device, or the user's quota on it, is full.
    bool isOutOfSpace() const;

    bool operator==(const FileError&) const = default;

private:
    int code_;
};

// Nothing on success.
using FileResult = std::optional<FileError>;
