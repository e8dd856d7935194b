#pragma once

#include <QList>
#include <QString>

#include <optional>

class Sample;

// The browser's Status filter, in the order of its menu.
enum class FilterStatus { all, valid, needsConversion, invalid };

QString toString(FilterStatus status);
// Only the four raw texts ("All", "Valid", "Needs Conversion", "Invalid") give a value.
std::optional<FilterStatus> filterStatusFromString(const QString& text);
QList<FilterStatus> allFilterStatuses();

// Whether the status admits the sample. A sample not analysed yet and without a validation is
// admitted only by all; ignored samples are judged like any other.
bool statusAdmits(FilterStatus status, const Sample& sample);
