#pragma once

#include <QString>

// Makes a folder, or one file, refuse every change for the helper's lifetime, staying readable:
// a read-only bind mount of it onto itself where the process may mount (as root, where
// permission bits do not stop writes), else its permission bits.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a write into the folder (or to the file) now fails; when not, reason() says why.
    bool active() const { return active_; }
    const QString& reason() const { return reason_; }

private:
    QString path_;
    bool isFile_ = false;
    QString reason_;
    bool mounted_ = false;
    bool chmodded_ = false;
    bool active_ = false;
};
