#pragma once

#include "platform/Printf.h"

#include <QString>

// Every count of samples the sheets show: "1 sample", "0 samples", "3 samples selected".
inline QString sampleCountText(qint64 count, const QString& ending = {})
{
    return cformat("%lld", static_cast<long long>(count)) + QStringLiteral(" sample")
         + (count == 1 ? QString() : QStringLiteral("s")) + ending;
}
