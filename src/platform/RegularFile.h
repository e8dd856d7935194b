#pragma once

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>

// A user's file opened for reading. A name ending in ".wav" can be a named pipe (an open
// blocks for ever) or a link to a device (a read never ends): only regular files are opened,
// without waiting, and whole-file reads stop at the size the file had when it was opened.
class RegularFile {
public:
    enum class Links { follow, refuse };
    
    // Check isOpen(); failure() then says why not.
    static RegularFile open(const QString& path, Links links = Links::follow);
    // The whole file (at most `limit` bytes), or nothing with the reason in `error`.
    static std::optional<QByteArray> read(const QString& path, QString* error = nullptr,
                                          qint64 limit = std::numeric_limits<qint64>::max(),
                                          Links links = Links::follow);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    ~RegularFile();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const FileError& failure() const { return failure_; }
    QString error() const { return failure_.text(); }
    qint64 size() const { return size_; }
    // Up to size() bytes from the start (fewer when the file was cut short meanwhile), at most
    // `limit`; nothing on a read error, with error() set.
    std::optional<QByteArray> readAll(qint64 limit = std::numeric_limits<qint64>::max());
    // Hands the descriptor to the caller, who closes it.
    int release();

private:
    RegularFile() = default;
    int fd_ = -1;
    qint64 size_ = 0;
    FileError failure_{0};
};
