#include "support/PeakMemory.h"

#include <QFile>

#include <algorithm>

namespace {

// A line of /proc/self/status in bytes ("VmHWM:   123456 kB").
qint64 statusBytes(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

PeakMemory::PeakMemory()
{
    // "5" resets the high-water mark to what is resident now; without it the mark only rises.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool wasReset = reset.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && reset.write("5") == 1;
    reset.close();
    start_ = statusBytes(wasReset ? "VmRSS:" : "VmHWM:");
}

qint64 PeakMemory::growth() const { return std::max<qint64>(0, statusBytes("VmHWM:") - start_); }
