#include "model/rules/BuiltInModule.h"

#include "model/rules/BlackboxSpec.h"
#include "model/rules/DigitaktSpec.h"
#include "model/rules/EricaSampleDrumSpec.h"
#include "model/rules/GenericSpec.h"
#include "model/rules/MorphageneSpec.h"
#include "model/rules/MultgrainSpec.h"
#include "model/rules/OctatrackSpec.h"
#include "model/rules/RadioMusicSpec.h"
#include "model/rules/RampleSpec.h"
#include "model/rules/SquidSalmpleSpec.h"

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
        &MultgrainSpec::instance(),   &MorphageneSpec::instance(), &SquidSalmpleSpec::instance(),
        &EricaSampleDrumSpec::instance(), &RadioMusicSpec::instance(), &RampleSpec::instance(),
        &BlackboxSpec::instance(),    &OctatrackSpec::instance(),  &DigitaktSpec::instance(),
        &GenericSpec::instance(),
    };
    return *specs.at(value_);
}

size_t qHash(BuiltInModule module, size_t seed)
{
    return qHash(module.rawValue(), seed);
}
