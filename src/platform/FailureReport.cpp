/*
 * Writes failures as whole lines on standard output and, for the user variants, also posts them to
 * UserMessages.
 */
#include "platform/FailureReport.h"

#include "platform/UserMessages.h"

#include <cstdio>
#include <mutex>

namespace {
// Held over the text, the newline and the flush, so lines from different threads do not mix.
std::mutex outputMutex;
}

void reportLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(outputMutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void reportFailure(const char* prefix, const QString& description)
{
    reportLine(QString::fromUtf8(prefix) + description);
}

void reportUserFailure(const char* prefix, const QString& description)
{
    reportFailure(prefix, description);
    // Trimmed first, since a space after the colon would hide it: "Failed to rename item: "
    // becomes "Failed to rename item".
    QString message = QString::fromUtf8(prefix).trimmed();
    if (message.endsWith(u':'))
        message.chop(1);
    UserMessages::shared().post({message, description});
}

void reportUserFailure(const QString& line)
{
    reportLine(line);
    UserMessages::shared().post({line, QString()});
}
