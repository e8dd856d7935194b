#pragma once

#include <QString>

// Makes a folder refuse every change for the helper's lifetime, its contents staying readable:
// a read-only bind mount of the folder onto itself where the process may mount (as root, where
// permission bits do not stop writes), else its permission bits.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a write into the folder now fails; when not, reason() says why.
    bool active() const { return active_; }
    const QString& reason() const { return reason_; }

private:
    QString folder_;
    QString reason_;
    bool mounted_ = false;
    bool chmodded_ = false;
    bool active_ = false;
};
