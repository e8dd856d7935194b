/*
 * Turns a skip reason into fixed English text; userCancelled breaks out to the last return, which
 * also catches values outside the enum.
 */
#include "model/library/CopySkipReason.h"

QString description(CopySkipReason reason)
{
    switch (reason) {
    case CopySkipReason::alreadyExists:
        return QStringLiteral("File already exists");
    case CopySkipReason::incompatible:
        return QStringLiteral("Cannot convert to target format");
    case CopySkipReason::userCancelled:
        break;
    }
    return QStringLiteral("Operation cancelled");
}
