/*
 * Gives each status its text, finds a status by its text, and judges samples against a status. The
 * lookup goes through allFilterStatuses and compares with toString, so both directions share one
 * set of texts, and a new status must be added to that list to be found.
 */
#include "views/browser/filtering/FilterStatus.h"

#include "model/library/Sample.h"

QString toString(FilterStatus status)
{
    switch (status) {
    case FilterStatus::all: return QStringLiteral("All");
    case FilterStatus::valid: return QStringLiteral("Valid");
    case FilterStatus::needsConversion: return QStringLiteral("Needs Conversion");
    case FilterStatus::invalid: return QStringLiteral("Invalid");
    }
    return {};
}

std::optional<FilterStatus> filterStatusFromString(const QString& text)
{
    // The comparison is exact and case-sensitive: "Valid" gives a status, "valid" gives none.
    for (const FilterStatus status : allFilterStatuses())
        if (toString(status) == text)
            return status;
    return std::nullopt;
}

QList<FilterStatus> allFilterStatuses()
{
    return {FilterStatus::all, FilterStatus::valid, FilterStatus::needsConversion, FilterStatus::invalid};
}

bool statusAdmits(FilterStatus status, const Sample& sample)
{
    switch (status) {
    case FilterStatus::all:
        return true;
    case FilterStatus::valid:
        return countsAsValid(sample.status());
    case FilterStatus::needsConversion:
        return sample.status() == SampleStatus::needsConversion;
    case FilterStatus::invalid:
        // An analysed sample that could not be validated at all is as bad as an unfixable one.
        return sample.isAnalyzed()
               && (!sample.validation() || sample.status() == SampleStatus::invalid);
    }
    // Reached only by a value outside the enum, which admits nothing.
    return false;
}
