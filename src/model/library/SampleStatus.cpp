#include "model/library/SampleStatus.h"

// One pass over the issues without building the error and warning lists: the sidebar's counts
// call this for every sample of a library on each rebuild.
SampleStatus sampleStatus(const std::optional<SampleValidation>& validation)
{
    if (!validation)
        return SampleStatus::notAnalyzed;
    bool hasError = false;
    bool hasWarning = false;
    bool fixable = true;
    for (const ValidationIssue& issue : validation->issues()) {
        if (issue.isError()) {
            hasError = true;
            fixable = fixable && issue.isFixableByConversion();
        } else {
            hasWarning = true;
        }
    }
    if (!hasError)
        return hasWarning ? SampleStatus::validWithWarnings : SampleStatus::valid;
    return fixable ? SampleStatus::needsConversion : SampleStatus::invalid;
}
