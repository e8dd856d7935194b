#pragma once

#include "model/validation/SampleValidation.h"

#include <optional>

// A sample's standing, read from its validation alone. A byte: every sample keeps one.
enum class SampleStatus : quint8 {
    notAnalyzed,       // no validation yet
    valid,             // no errors, no warnings
    validWithWarnings, // no errors
    needsConversion,   // errors, every one fixable by conversion
    invalid,           // some error conversion cannot fix
};

SampleStatus sampleStatus(const std::optional<SampleValidation>& validation);

constexpr bool countsAsValid(SampleStatus status)
{
    return status == SampleStatus::valid || status == SampleStatus::validWithWarnings;
}
