/*
 * Answers questions about a sample's issues by scanning the stored list on each call, so flags,
 * errors and warnings cannot drift apart from it.
 */
#include "model/validation/SampleValidation.h"

#include <algorithm>

SampleValidation::SampleValidation(QList<ValidationIssue> issues) : issues_(std::move(issues)) {}

bool SampleValidation::has(ValidationIssue::Kind kind) const
{
    return std::any_of(issues_.cbegin(), issues_.cend(), [kind](const ValidationIssue& issue) {
        return issue.kind() == kind;
    });
}

// Returns copies, so the result stays usable after this object is gone.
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
