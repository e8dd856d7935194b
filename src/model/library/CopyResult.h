#pragma once

#include "model/library/CopySkipReason.h"
#include "model/library/Sample.h"

#include <QList>
#include <QString>

// The records refer to the library's own Sample objects.
struct CopySampleResult {
    SamplePtr original;
    QString destinationURL;
    bool wasConverted = false;
};

struct CopySkippedSample {
    SamplePtr sample;
    CopySkipReason reason = CopySkipReason::alreadyExists;
};

struct CopyFailedSample {
    SamplePtr sample;
    QString error;
};

// The outcome of one copy, each list in the order processed.
struct CopyResult {
    QString destination;
    QList<CopySampleResult> copied;
    QList<CopySkippedSample> skipped;
    QList<CopyFailedSample> failed;
};
