#pragma once

#include <QString>

#include <csignal>

#include <sys/resource.h>

// Makes writes into a folder run out of space: a tiny tmpfs mounted there where the machine
// allows it, else a file-size limit on this test process (writes past it fail with EFBIG, as a
// full disk fails them with ENOSPC). Make the test's fixtures before creating it.
class LimitedSpace {
public:
    LimitedSpace(const QString& folder, qint64 bytes);
    ~LimitedSpace();
    LimitedSpace(const LimitedSpace&) = delete;
    LimitedSpace& operator=(const LimitedSpace&) = delete;

    bool active() const { return mounted_ || limited_; }
    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }

private:
    QString folder_;
    QString reason_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};
