#pragma once

#include "model/library/Sample.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Everything the Details tab shows of a sample, read from its current state.
struct SampleDetails {
    using Row = std::pair<QString, QString>; // label, value

    QString statusIcon;
    QColor statusColor;
    QString statusText;
    // Messages of the verdict's errors and warnings, each in the verdict's order.
    QList<QString> errors;
    QList<QString> warnings;
    // The "Audio" and "Analysis" sections exist only for an analysed sample, the latter only
    // with a pitch analysis.
    bool showsAudio = false;
    QList<Row> audioRows;
    bool showsAnalysis = false;
    QList<Row> analysisRows;
    std::optional<QString> sizeText;
    QString path;

    static SampleDetails of(const Sample& sample);
};

// "-∞ dB" at or below -60 dB, else the level to one decimal ("-12.0 dB").
QString peakLevelText(double decibels);
// "Mono", "Stereo", or the count.
QString channelText(int channels);
