#pragma once

#include "platform/FileError.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

#include <sys/types.h>

// A file written beside its destination under a temporary name and put in place whole by
// commit(); dropped uncommitted, it is removed and the destination stays as it was. Every
// writer of the program goes through it.
class PendingFile {
public:
    // Whether a link at the destination is followed (the file it points to is replaced) or
    // itself replaced by the file.
    enum class Link { follow, replace };
    enum class Existing { replace, keep };
    struct Commit {
        // The file reaches the disk before it takes the name.
        bool sync = true;
        // keep: an item already at the destination makes the commit fail with EEXIST.
        Existing existing = Existing::replace;
        // A replaced regular file passes its permission bits on; off when the caller set them.
        bool keepPermissions = true;
    };

    // Check isOpen(); failure() then says why not. `mode` is that of a new file, less the umask.
    static PendingFile create(const QString& destination, Link link = Link::follow, mode_t mode = 0666);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    ~PendingFile();

    bool isOpen() const { return fd_ >= 0; }
    const FileError& failure() const { return failure_; }
    int fd() const { return fd_; }
    // The temporary file, until the commit.
    const QString& path() const { return path_; }

    // Runs on the complete, closed file before it takes the destination's name; false stops
    // the commit (which then fails with ECANCELED).
    using BeforeRename = std::function<bool(const QString& completeFile)>;
    // Closes the file and renames it over the destination; on failure it is removed.
    FileResult commit(const Commit& how, const BeforeRename& beforeRename = {});
    FileResult commit() { return commit(Commit{}); }
    // Closes and removes the file (also done on destruction).
    void discard();

    // Puts a file holding exactly `bytes` at the destination, whole or not at all.
    static FileResult replaceContents(const QString& destination, QByteArrayView bytes, const Commit& how,
                                      Link link = Link::follow);

private:
    PendingFile() = default;

    int fd_ = -1;
    QString path_;
    QString target_;
    FileError failure_{0};
};
