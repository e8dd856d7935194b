#include "model/validation/SampleValidation.h"

SampleValidation::SampleValidation(QList<ValidationIssue> issues) : issues_(std::move(issues))
{
    using Kind = ValidationIssue::Kind;
    for (const auto& issue : issues_) {
        switch (issue.kind()) {
        case Kind::invalidFilename: hasFilenameIssue_ = true; break;
        case Kind::wrongFormat: hasFormatIssue_ = true; break;
        case Kind::tooLong: hasDurationIssue_ = true; break;
        case Kind::wrongSampleRate: hasSampleRateIssue_ = true; break;
        case Kind::wrongBitDepth: hasBitDepthIssue_ = true; break;
        case Kind::wrongChannelCount: hasChannelIssue_ = true; break;
        default: break;
        }
    }
}

QList<ValidationIssue> SampleValidation::errors() const
{
    QList<ValidationIssue> result;
    for (const auto& issue : issues_)
        if (issue.isError())
            result.append(issue);
    return result;
}

QList<ValidationIssue> SampleValidation::warnings() const
{
    QList<ValidationIssue> result;
    for (const auto& issue : issues_)
        if (!issue.isError())
            result.append(issue);
    return result;
}
