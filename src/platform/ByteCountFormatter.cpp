/*
 * Turns a byte count into a short decimal figure with its unit. Counts below 1000 are written out
 * whole; larger ones are divided by 1000 until the rounded text stays below 1000, then lose their
 * trailing zeros.
 */
#include "platform/ByteCountFormatter.h"

#include "platform/Printf.h"

#include <array>

namespace {

// Trailing zeros of the decimals say nothing: "3.0 MB" is "3 MB".
QString withoutTrailingZeros(QString text)
{
    // Without a decimal point the zeros belong to the number: "120" must not become "12".
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString formatFileSize(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("--");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return cformat("%lld bytes", static_cast<long long>(bytes));
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = double(bytes) / 1000.0;
    size_t unit = 0;
    // Move up while the rounded figure would read 1000 or more.
    while (unit + 1 < units.size() && cformat("%.*f", units[unit].decimals, value).toDouble() >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    return withoutTrailingZeros(cformat("%.*f", units[unit].decimals, value)) + QLatin1Char(' ')
        + QLatin1String(units[unit].name);
}
