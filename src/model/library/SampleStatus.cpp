#include "model/library/SampleStatus.h"

#include <algorithm>

SampleStatus sampleStatus(const std::optional<SampleValidation>& validation)
{
    if (!validation)
        return SampleStatus::notAnalyzed;
    const auto errors = validation->errors();
    if (errors.isEmpty())
        return validation->warnings().isEmpty() ? SampleStatus::valid : SampleStatus::validWithWarnings;
    const bool fixable = std::all_of(errors.cbegin(), errors.cend(),
                                     [](const ValidationIssue& e) { return e.isFixableByConversion(); });
    return fixable ? SampleStatus::needsConversion : SampleStatus::invalid;
}
