#pragma once

#include "model/library/Sample.h"

#include <QList>

// The counts and totals of a multiple selection. The status counts are no partition: an
// unanalysed sample without a verdict is in none of them, and an analysed one without a
// verdict counts as invalid.
struct SelectionSummary {
    qint64 total = 0;
    qint64 valid = 0;
    qint64 needsConversion = 0;
    qint64 invalid = 0;
    // Over the samples whose size or duration is known; 0 when none is.
    qint64 totalBytes = 0;
    double totalSeconds = 0;

    static SelectionSummary of(const QList<SamplePtr>& samples);
};
