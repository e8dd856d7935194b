/*
 * Converts qualities to text and back, with parsing built on the same texts that are written out.
 */
#include "audio/convert/ConversionQuality.h"

QString toString(ConversionQuality quality)
{
    switch (quality) {
    case ConversionQuality::fast:
        return QStringLiteral("Fast");
    case ConversionQuality::highQuality:
        return QStringLiteral("High Quality");
    }
    return {};
}

std::optional<ConversionQuality> conversionQualityFromString(const QString& text)
{
    // The match is exact, so "fast" in lower case gives nullopt. A quality missing from the list
    // could not be parsed.
    for (ConversionQuality q : allConversionQualities())
        if (toString(q) == text)
            return q;
    return std::nullopt;
}

QList<ConversionQuality> allConversionQualities()
{
    return {ConversionQuality::fast, ConversionQuality::highQuality};
}
