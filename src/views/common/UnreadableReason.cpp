/*
 * Takes the reason from the sample's validation first, then from its path alone.
 */
#include "views/common/UnreadableReason.h"

#include "platform/PathNames.h"

std::optional<QString> unreadableReason(const Sample& sample)
{
    if (const std::optional<SampleValidation>& validation = sample.validation())
        for (const ValidationIssue& issue : validation->issues())
            if (issue.kind() == ValidationIssue::Kind::unreadable || issue.kind() == ValidationIssue::Kind::fileNotFound)
                return issue.message();
    // Reached without a validation too, or when its issues are all of other kinds.
    if (PathNames::isUnreachable(sample.url()))
        return ValidationIssue::unreadableName().message();
    return std::nullopt;
}
