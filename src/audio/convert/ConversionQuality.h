/*
 * Declares the two conversion qualities, their text forms and the list that parsing searches.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class ConversionQuality { fast, highQuality };

QString toString(ConversionQuality quality);
std::optional<ConversionQuality> conversionQualityFromString(const QString& text);
QList<ConversionQuality> allConversionQualities();
