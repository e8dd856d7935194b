#pragma once

#include "model/library/Sample.h"

#include <QString>

#include <optional>

// Why a sample's file cannot be shown, in the words its row uses: the analysis found it
// unreadable or missing, or its name reaches no file (known before any analysis). None while
// nothing says so.
std::optional<QString> unreadableReason(const Sample& sample);
