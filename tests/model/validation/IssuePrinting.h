#pragma once

#include "model/validation/ValidationIssue.h"

#include <ostream>

// Readable test failures: an issue prints as its message.
inline void PrintTo(const ValidationIssue& issue, std::ostream* os)
{
    *os << issue.message().toStdString();
}
