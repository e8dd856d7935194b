/*
 * Folds a list of samples into counts by status and sums of size and duration in a single pass; an
 * empty list gives zeros, and no entry may be null.
 */
#include "views/inspector/sample/SelectionSummary.h"

SelectionSummary SelectionSummary::of(const QList<SamplePtr>& samples)
{
    SelectionSummary summary;
    summary.total = samples.size();
    for (const SamplePtr& sample : samples) {
        switch (sample->status()) {
        case SampleStatus::valid:
        case SampleStatus::validWithWarnings:
            ++summary.valid;
            break;
        case SampleStatus::needsConversion:
            ++summary.needsConversion;
            break;
        case SampleStatus::notAnalyzed:
        case SampleStatus::invalid:
            if (sample->isAnalyzed())
                ++summary.invalid;
            break;
        }
        // An unknown size adds nothing, but the sample still counts in the total.
        if (const auto size = sample->fileSize())
            summary.totalBytes += *size;
        if (const auto duration = sample->duration())
            summary.totalSeconds += *duration;
    }
    return summary;
}
