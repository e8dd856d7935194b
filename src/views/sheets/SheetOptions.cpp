/*
 * Holds three switches whose setters share set(), which emits changed() only for a value that
 * differs, so a listener may write the same value back without a loop.
 */
#include "views/sheets/SheetOptions.h"

SheetOptions::SheetOptions(bool truncateLongSamples, QObject* parent)
    : QObject(parent), truncateLongSamples_(truncateLongSamples)
{
}

void SheetOptions::setConvertIfNeeded(bool value) { set(convertIfNeeded_, value); }

void SheetOptions::setTruncateLongSamples(bool value) { set(truncateLongSamples_, value); }

void SheetOptions::setOverwriteExisting(bool value) { set(overwriteExisting_, value); }

void SheetOptions::set(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}
