/*
 * Ties each section to its own boolean preference, so the object itself holds no state.
 */
#include "views/inspector/metadata/MetadataSections.h"

#include "platform/Preferences.h"

namespace {

const Preferences::Setting<bool>& settingOf(MetadataSections::Section section)
{
    switch (section) {
    case MetadataSections::Section::tags:
        return Preferences::inspectorTagsExpanded;
    case MetadataSections::Section::details:
        return Preferences::inspectorDetailsExpanded;
    case MetadataSections::Section::notes:
        // Notes leaves the switch for the return below, which gives every path a value.
        break;
    }
    return Preferences::inspectorNotesExpanded;
}

} // namespace

bool MetadataSections::isExpanded(Section section) const { return Preferences::value(settingOf(section)); }

void MetadataSections::setExpanded(Section section, bool expanded)
{
    Preferences::setValue(settingOf(section), expanded);
    // Emitted on each call, even when the value stays the same.
    emit changed();
}
