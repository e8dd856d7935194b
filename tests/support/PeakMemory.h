#pragma once

#include <QtGlobal>

// The most memory the process has held at once (resident) since the helper was made, above what
// it held then: the kernel's high-water mark, reset where the kernel allows it.
class PeakMemory {
public:
    PeakMemory();
    qint64 growth() const;

private:
    qint64 start_ = 0;
};
