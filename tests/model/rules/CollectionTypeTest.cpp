/*
 * Covers the value that says which rules a collection follows: one of the built-in modules or a
 * custom template known by its id. From that value come the rules object, the display name, icon
 * and color, the JSON form and the conversion target. Detection goes the other way and picks a
 * built-in module from a folder's name and contents. Custom display properties are looked up in
 * the process-wide PresetManager, so the test that adds a template there also has to remove it.
 */
#include "model/rules/CollectionType.h"

#include "model/library/FileSystemItem.h"
#include "model/rules/CollectionRules.h"
#include "model/rules/CustomPresetRules.h"
#include "model/templates/PresetManager.h"

#include "RulesTestTree.h"

#include <QSet>

#include <gtest/gtest.h>


using namespace rulestest;

namespace {

// Neutral card name. Detection also reads the last part of the root path, so a name such as
// Project7 or AUDIO here would change the result of the rows that expect generic.
const QString kRoot = "/cards/CARD";

} // namespace

TEST(BuiltInModule, RawValuesInDeclarationOrder)
{
    // These strings are what the JSON form stores as the value, so changing one would make saved
    // built-in collections decode as generic. The order matters too, because the list is compared
    // as a whole.
    const QStringList expected = {"multigrain", "morphagene", "squidSalmple", "ericaSampleDrum",
                                  "radioMusic", "rample",     "blackbox",     "octatrack",
                                  "digitakt",   "generic"};
    QStringList raw;
    for (BuiltInModule module : BuiltInModule::allCases()) {
        raw.append(module.rawValue());
        EXPECT_EQ(BuiltInModule::fromRawValue(module.rawValue()), module);
        EXPECT_EQ(module.id(), module.rawValue());
    }
    EXPECT_EQ(raw, expected);
    // Lookup is exact and case-sensitive and gives nothing for an unknown value. The fallback to
    // generic belongs to the JSON decoding of CollectionType.
    EXPECT_FALSE(BuiltInModule::fromRawValue("Octatrack"));
    EXPECT_FALSE(BuiltInModule::fromRawValue(""));
}

TEST(BuiltInModule, SpecIsTheModulesOwnRulesEveryTime)
{
    const QStringList names = {"Multigrain", "Morphagene", "Squid Salmple", "Erica Sample Drum",
                               "Radio Music", "Rample",    "Blackbox",      "Octatrack",
                               "Digitakt",    "Generic"};
    QSet<const CollectionSpec*> distinct;
    for (BuiltInModule module : BuiltInModule::allCases()) {
        // Compares addresses: a second copy of the module value has to lead to the same rules
        // object, not to an equal one.
        EXPECT_EQ(&module.spec(), &BuiltInModule(module).spec());
        // The module's numeric value is used as an index, so names must stay in declaration order,
        // starting at zero for Multigrain.
        EXPECT_EQ(module.spec().displayName(), names.at(int(module.value())));
        distinct.insert(&module.spec());
    }
    // Ten different addresses show that no two modules share one rules object, which matching
    // display names alone would not prove.
    EXPECT_EQ(distinct.size(), 10);
}

TEST(BuiltInModule, RulesThatIgnoreNamesSayTheyDo)
{
    // Samples are judged without their names where a module says it does not read them.
    for (BuiltInModule module : BuiltInModule::allCases()) {
        const CollectionSpec& spec = module.spec();
        if (!spec.readsFileNames()) {
            // The name has a leading space, a question mark and an upper-case extension, and the
            // path is two folders deep, so a rule that looked at names after all would be likely
            // to object.
            EXPECT_TRUE(spec.validateFilename(QStringLiteral(" ?.WAV"), QStringLiteral("a/b/ ?.WAV")).isEmpty())
                << spec.displayName().toStdString();
        }
    }
    // The loop skips modules that report true, so it cannot notice a wrong answer there. These two
    // do judge names, and reporting false would leave their names unchecked.
    EXPECT_TRUE(BuiltInModule(BuiltInModule::morphagene).spec().readsFileNames());
    EXPECT_TRUE(BuiltInModule(BuiltInModule::rample).spec().readsFileNames());
}

TEST(CollectionType, JsonRoundTripAndKeyOrder)
{
    QList<CollectionType> values;
    for (BuiltInModule module : BuiltInModule::allCases())
        values.append(module);
    // Custom ids are free text. Even an empty one has to come back as a custom type and not turn
    // into a fallback.
    values.append(CollectionType::custom("my-sampler"));
    values.append(CollectionType::custom(""));
    for (const CollectionType& value : values) {
        const auto decoded = CollectionType::fromJsonText(value.toJsonText());
        ASSERT_TRUE(decoded) << value.toJsonText().toStdString();
        EXPECT_EQ(*decoded, value);
    }
    // Compares the exact text, so type must come before value and there are no spaces. The loop
    // above would not notice a change of key order.
    EXPECT_EQ(CollectionType(BuiltInModule::octatrack).toJsonText(), R"({"type":"builtIn","value":"octatrack"})");
    EXPECT_EQ(CollectionType::custom("kit").toJsonText(), R"({"type":"custom","value":"kit"})");
}

TEST(CollectionType, DecodingUnknownModulesAndMalformedInput)
{
    const CollectionType generic = BuiltInModule::generic;
    // A built-in value that is not known, or differs only in case, becomes generic instead of
    // failing, so a collection naming an unknown module can still be opened.
    EXPECT_EQ(CollectionType::fromJsonText(R"({"type":"builtIn","value":"sp404"})"), generic);
    EXPECT_EQ(CollectionType::fromJsonText(R"({"type":"builtIn","value":"Octatrack"})"), generic);
    EXPECT_EQ(CollectionType::fromJsonText(R"({"value":"x","type":"custom","more":1})"),
              CollectionType::custom("x"));

    // The forgiving treatment covers only the built-in value. An unknown type, a missing key, a
    // value that is not a string, a top level that is not an object and cut-off text all fail.
    const char* malformed[] = {
        R"({"type":"module","value":"octatrack"})",
        R"({"type":"BuiltIn","value":"octatrack"})",
        R"({"type":"builtIn"})",
        R"({"value":"octatrack"})",
        R"({"type":"custom","value":7})",
        R"({"type":null,"value":"x"})",
        R"("octatrack")",
        R"({"type":"builtIn",)",
    };
    for (const char* text : malformed) {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // check for this one.
        QString error;
        EXPECT_FALSE(CollectionType::fromJsonText(text, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(CollectionType, EqualityIdentifierAndHash)
{
    const CollectionType builtInGeneric = BuiltInModule::generic;
    const CollectionType customGeneric = CollectionType::custom("generic");
    EXPECT_NE(builtInGeneric, customGeneric);
    // The identifier drops the distinction between built-in and custom, so it is not a unique key
    // by itself. Equality and hash both take the kind into account.
    EXPECT_EQ(builtInGeneric.identifier(), customGeneric.identifier());
    EXPECT_NE(qHash(builtInGeneric), qHash(customGeneric));
    EXPECT_NE(CollectionType::custom("Kit"), CollectionType::custom("kit"));
    EXPECT_EQ(CollectionType(BuiltInModule::squidSalmple).identifier(), "squidSalmple");
    EXPECT_EQ(CollectionType::custom("My Kit/1").identifier(), "My Kit/1");
}

TEST(CollectionType, DisplayPropertiesComeFromTheTemplateOrFallBack)
{
    const CollectionType octatrack = BuiltInModule::octatrack;
    EXPECT_EQ(octatrack.displayName(), "Octatrack");
    EXPECT_EQ(octatrack.iconName(), "mfg-elektron");
    EXPECT_EQ(octatrack.colorName(), "cyan");

    // With no stored template the id doubles as the name, and icon and color take fixed defaults.
    // The rules do not depend on the lookup: custom types share one spec either way.
    const CollectionType missing = CollectionType::custom("no-such-template");
    EXPECT_EQ(missing.displayName(), "no-such-template");
    EXPECT_EQ(missing.iconName(), "folder.fill");
    EXPECT_EQ(missing.colorName(), "gray");
    EXPECT_EQ(&missing.spec(), &CustomPresetSpec::instance());
    EXPECT_EQ(missing.spec().displayName(), "Custom");

    CustomPreset preset;
    preset.id = "collection-type-test";
    preset.name = "Pocket Sampler";
    preset.icon = "mfg-pocket";
    preset.color = "pink";
    PresetManager& store = PresetManager::shared();
    // Adding and deleting both signal success with a result that tests false. The checks in
    // between use EXPECT, so a mismatch there does not end the test before the template is removed
    // from the shared store.
    ASSERT_FALSE(store.addPreset(preset));
    const CollectionType custom = CollectionType::custom(preset.id);
    EXPECT_EQ(custom.displayName(), "Pocket Sampler");
    EXPECT_EQ(custom.iconName(), "mfg-pocket");
    EXPECT_EQ(custom.colorName(), "pink");
    EXPECT_EQ(&custom.spec(), &CustomPresetSpec::instance());
    ASSERT_FALSE(store.deletePreset(preset.id));
    // The same value object now shows its id again, so the name is looked up on each call and not
    // copied when the type is created.
    EXPECT_EQ(custom.displayName(), preset.id);
}

TEST(CollectionType, ConversionTargetOfEveryType)
{
    using M = BuiltInModule;
    // Each target gives rate, bit depth, channels, an optional length limit and a flag that is set
    // for Morphagene alone. The limits of 32, 174 and 33 for Multigrain, Morphagene and Digitakt
    // equal those their sample checks report; nullopt means no limit.
    const std::pair<BuiltInModule, ConversionTarget> table[] = {
        {M::multigrain, {48000, 16, 2, 32.0, false}},
        {M::morphagene, {48000, 32, 2, 174.0, true}},
        {M::squidSalmple, {44100, 16, 1, 11.0, false}},
        {M::ericaSampleDrum, {48000, 16, 1, std::nullopt, false}},
        {M::radioMusic, {44100, 16, 1, std::nullopt, false}},
        {M::rample, {44100, 16, 2, std::nullopt, false}},
        {M::blackbox, {48000, 24, 2, std::nullopt, false}},
        {M::octatrack, {44100, 16, 2, std::nullopt, false}},
        {M::digitakt, {48000, 16, 1, 33.0, false}},
        {M::generic, {48000, 16, 2, 32.0, false}},
    };
    for (const auto& [module, target] : table)
        EXPECT_EQ(CollectionType(module).spec().conversionTarget(), target) << qPrintable(module.rawValue());
    // A custom template always gets the same target, whatever its own audio settings say.
    const ConversionTarget custom{48000, 16, 2, std::nullopt, false};
    EXPECT_EQ(CollectionType::custom("any-template").spec().conversionTarget(), custom);
}

TEST(CollectionType, DetectionFollowsTheFixedOrder)
{
    struct Case {
        const char* layout;
        QString root;
        QList<Node> entries;
        BuiltInModule expected;
    };
    // One sample in each of two folders is enough for Radio Music, and the second one shows that
    // .raw counts as well as .wav.
    const QList<Node> twoWavFolders = {dir("a", {sample("1.wav")}), dir("b", {sample("2.raw")})};
    // Several rows carry the marks of two modules at once to fix who wins: Morphagene, Squid
    // Salmple and Rample come before Multigrain's Wavs, Radio Music before Blackbox, and Blackbox
    // before Octatrack. AUDIO beside Presets still gives Octatrack, because Presets without
    // Samples or a preset file is no Blackbox card. With no entries at all, the root's own name
    // can decide.
    const Case cases[] = {
        {"empty folder", kRoot, {}, BuiltInModule::generic},
        {"plain files", kRoot, {sample("kick.wav"), plainFile("notes.txt")}, BuiltInModule::generic},
        {"reel beside Wavs", kRoot, {sample("mg1.wav"), dir("Wavs")}, BuiltInModule::morphagene},
        {"ALM022 beside Wavs", kRoot, {dir("ALM022"), dir("Wavs")}, BuiltInModule::squidSalmple},
        {"kit folder beside Wavs", kRoot, {dir("C+5"), dir("Wavs")}, BuiltInModule::rample},
        {"not a kit name", kRoot, {dir("A-1")}, BuiltInModule::generic},
        {"Wavs only", kRoot, {dir("Wavs")}, BuiltInModule::multigrain},
        {"project folder as root", "/cards/Project7", {}, BuiltInModule::multigrain},
        {"spaced project folder", "/cards/Project 7", {}, BuiltInModule::generic},
        {"two wav folders", kRoot, twoWavFolders, BuiltInModule::radioMusic},
        {"wav folders and a Blackbox card", kRoot,
         twoWavFolders + QList<Node>{dir("Presets"), dir("Samples")}, BuiltInModule::radioMusic},
        {"Blackbox and Octatrack", kRoot, {dir("Presets"), dir("Samples"), dir("AUDIO")},
         BuiltInModule::blackbox},
        {"AUDIO folder", kRoot, {dir("AUDIO"), dir("Presets")}, BuiltInModule::octatrack},
        {"AUDIO as root", "/cards/AUDIO", {}, BuiltInModule::octatrack},
        {"lower-case audio", kRoot, {dir("audio")}, BuiltInModule::generic},
    };
    for (const Case& c : cases) {
        // The items are built under the same root that is passed to detect, so their paths agree
        // with the folder being judged.
        const CollectionType detected = CollectionType::detect(c.root, build(c.root, c.entries));
        EXPECT_EQ(detected, CollectionType(c.expected))
            << c.layout << ": got " << detected.identifier().toStdString();
    }
}
