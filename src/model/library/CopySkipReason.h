#pragma once

#include <QString>

// Why a copy left a sample out.
enum class CopySkipReason {
    alreadyExists,
    incompatible,
    userCancelled,
};

// The text the copy sheet shows.
QString description(CopySkipReason reason);
