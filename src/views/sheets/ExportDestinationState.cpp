/*
 * Holds the destination choice behind the export sheet's picker and steppers. The collection type,
 * fixed at construction, decides which destinations are offered, and the first one offered is
 * where a reset lands. The setters compare before they store and emit changed() only for a real
 * change, so writing back a value already held ends there.
 */
#include "views/sheets/ExportDestinationState.h"

#include "platform/Printf.h"

#include <algorithm>

namespace {

struct DestinationName {
    ExportDestinationState::Destination destination;
    const char* text;
};

constexpr DestinationName kDestinationNames[] = {
    {ExportDestinationState::Destination::folder, "Folder"},
    {ExportDestinationState::Destination::globalWavs, "Global Wavs (/Wavs)"},
    {ExportDestinationState::Destination::project, "Project Folder"},
    {ExportDestinationState::Destination::morphageneRoot, "Morphagene Reels"},
    {ExportDestinationState::Destination::squidBank, "Squid Bank"},
};

} // namespace

QString ExportDestinationState::toString(Destination destination)
{
    for (const auto& entry : kDestinationNames)
        if (entry.destination == destination)
            return QLatin1String(entry.text);
    // A value without a row in the table gives a null string, so a new Destination needs a row
    // there too.
    return {};
}

ExportDestinationState::ExportDestinationState(CollectionType collectionType, QObject* parent)
    : QObject(parent), collectionType_(std::move(collectionType))
{
}

QList<ExportDestinationState::Destination> ExportDestinationState::availableDestinations() const
{
    // The order matters: resetDestination() takes the first entry. No branch returns an empty
    // list, so its fallback to the current destination stays unused.
    const auto module = collectionType_.builtInModule();
    if (module == BuiltInModule(BuiltInModule::multigrain))
        return {Destination::globalWavs, Destination::project};
    if (module == BuiltInModule(BuiltInModule::morphagene))
        return {Destination::morphageneRoot, Destination::folder};
    if (module == BuiltInModule(BuiltInModule::squidSalmple))
        return {Destination::squidBank, Destination::folder};
    return {Destination::folder};
}

QString ExportDestinationState::projectLabel() const
{
    return QStringLiteral("Project ") + cformat("%lld", static_cast<long long>(projectNumber_));
}

QString ExportDestinationState::bankLabel() const
{
    return QStringLiteral("Bank ") + cformat("%lld", static_cast<long long>(bankNumber_));
}

void ExportDestinationState::setDestination(Destination destination)
{
    if (destination_ == destination)
        return;
    destination_ = destination;
    emit changed();
}

void ExportDestinationState::resetDestination() { setDestination(availableDestinations().value(0, destination_)); }

void ExportDestinationState::setProjectNumber(int number)
{
    set(projectNumber_, std::clamp(number, 1, maxProjectNumber));
}

// Out-of-range numbers are clamped, not refused: 120 is stored as 99 and 0 as 1. At 99, another
// 120 changes nothing and emits nothing.
void ExportDestinationState::setBankNumber(int number) { set(bankNumber_, std::clamp(number, 1, maxBankNumber)); }

void ExportDestinationState::set(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}
