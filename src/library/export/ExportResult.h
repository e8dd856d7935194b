#pragma once

#include "library/export/ExportError.h"
#include "model/library/Sample.h"

#include <QList>
#include <QString>

#include <algorithm>

struct ExportedSample {
    SamplePtr sample;
    QString outputURL;
    bool wasConverted = false;
};

enum class SkipReason { alreadyExists, notConvertible };

struct SkippedSample {
    SamplePtr sample;
    SkipReason reason;
};

struct FailedSample {
    SamplePtr sample;
    SampleExportError error;
};

// Every sample given to an export ends in exactly one list, each list in input order.
struct ExportResult {
    QString destination;
    QList<ExportedSample> exported;
    QList<SkippedSample> skipped;
    QList<FailedSample> failed;

    int convertedCount() const
    {
        return int(std::count_if(exported.begin(), exported.end(),
                                 [](const ExportedSample& s) { return s.wasConverted; }));
    }
};
