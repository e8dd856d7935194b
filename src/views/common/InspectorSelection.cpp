/*
 * Compares kinds first, then only the member that kind uses, so the other members never affect
 * equality.
 */
#include "views/common/InspectorSelection.h"

bool InspectorSelection::operator==(const InspectorSelection& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::none:
        return true;
    case Kind::library:
        // The pointer test also makes two null libraries equal; null against a set one is unequal.
        return library == other.library || (library && other.library && library->id() == other.library->id());
    case Kind::folder:
        return folder == other.folder;
    case Kind::sample:
        return sameSample(sample, other.sample);
    case Kind::multipleSamples:
        return sameSamples(samples, other.samples);
    }
    return false;
}
