#pragma once

#include <QString>

#include <cstdio>
#include <utility>

// User-visible numbers are formatted as C's printf does: Qt rounds differently
// ("%.1f" of 40.25 is "40.2" in C, "40.3" in Qt).
template <typename... Args>
QString cformat(const char* format, Args&&... args)
{
    char buffer[256];
    int n = std::snprintf(buffer, sizeof buffer, format, std::forward<Args>(args)...);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof buffer)
        return QString::fromUtf8(buffer, n);
    QByteArray big(n + 1, '\0');
    std::snprintf(big.data(), big.size(), format, std::forward<Args>(args)...);
    return QString::fromUtf8(big.constData(), n);
}
