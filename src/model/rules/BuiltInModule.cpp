/*
 * Turns a module into its stored name and back, and into its rules object. The names and the rules
 * are looked up by enum value, so both tables must keep the enum's declaration order; a module
 * added there also needs an entry in allCases(), because fromRawValue() searches that list.
 */
#include "model/rules/BuiltInModule.h"

#include "model/rules/BlackboxRules.h"
#include "model/rules/DigitaktRules.h"
#include "model/rules/EricaSampleDrumRules.h"
#include "model/rules/GenericRules.h"
#include "model/rules/MorphageneRules.h"
#include "model/rules/MultigrainRules.h"
#include "model/rules/OctatrackRules.h"
#include "model/rules/RadioMusicRules.h"
#include "model/rules/RampleRules.h"
#include "model/rules/SquidSalmpleRules.h"

#include <QHash>

#include <array>

namespace {

constexpr std::array<const char*, 10> kRawValues = {
    "multigrain", "morphagene", "squidSalmple", "ericaSampleDrum", "radioMusic",
    "rample",     "blackbox",   "octatrack",    "digitakt",        "generic",
};

} // namespace

QString BuiltInModule::rawValue() const
{
    // at() throws for a value beyond the table instead of reading past its end.
    return QString::fromLatin1(kRawValues.at(value_));
}

std::optional<BuiltInModule> BuiltInModule::fromRawValue(const QString& raw)
{
    for (BuiltInModule module : allCases()) {
        if (module.rawValue() == raw)
            return module;
    }
    return std::nullopt;
}

const QList<BuiltInModule>& BuiltInModule::allCases()
{
    static const QList<BuiltInModule> cases = {multigrain, morphagene, squidSalmple, ericaSampleDrum,
                                               radioMusic, rample,     blackbox,     octatrack,
                                               digitakt,   generic};
    return cases;
}

const CollectionSpec& BuiltInModule::spec() const
{
    // Indexed by the module's position.
    static const std::array<const CollectionSpec*, 10> specs = {
        &MultigrainSpec::instance(),   &MorphageneSpec::instance(), &SquidSalmpleSpec::instance(),
        &EricaSampleDrumSpec::instance(), &RadioMusicSpec::instance(), &RampleSpec::instance(),
        &BlackboxSpec::instance(),    &OctatrackSpec::instance(),  &DigitaktSpec::instance(),
        &GenericSpec::instance(),
    };
    // For example, blackbox has the value 6 and so gets the seventh entry, BlackboxSpec.
    return *specs.at(value_);
}

size_t qHash(BuiltInModule module, size_t seed)
{
    // Equal modules have equal names, so the hash agrees with operator==.
    return qHash(module.rawValue(), seed);
}
