/*
 * Checks the editor's state without any widgets: how loaded() fills it from a preset and how
 * build() turns it back into one. build() takes the preset being edited, or nullopt for a new one,
 * plus the ids already in use. The has... flags and the chosen types decide which optional fields
 * are written, while the values behind them stay in the state. The last test instead checks that
 * the colours and icons on offer can really be drawn.
 */
#include "views/templates/PresetEditorState.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using StructureType = PresetEditorState::StructureType;
using PatternType = PresetEditorState::PatternType;

namespace {

// Gives a state that has only its name set, so whatever else a test sees in the built preset comes
// from the defaults or from its own changes.
PresetEditorState named(const QString& name)
{
    PresetEditorState state;
    state.name = name;
    return state;
}

} // namespace

TEST(PresetEditorStateTest, NewTemplateIdComesFromTheTrimmedNameAndIsNeverEmptyOrTaken)
{
    struct Case {
        QString name;
        QSet<QString> taken;
        QString expectedName;
        QString expectedId;
    };
    // Ids are lower case, each space becomes a hyphen and other characters outside the plain set
    // are dropped. "Bass & Keys" therefore keeps two hyphens in a row, and "Über" loses its first
    // letter. A name with nothing left falls back to "template", which must be unique too.
    // Numbering starts at 2 and skips taken ids, so "Drum Kit" with drum-kit and drum-kit-2 in use
    // becomes drum-kit-3.
    const QList<Case> cases{
        {"  Drum Kit 2 ", {}, "Drum Kit 2", "drum-kit-2"},
        {"\tPads\t", {}, "Pads", "pads"},
        {"Bass & Keys", {}, "Bass & Keys", "bass--keys"},
        {QString::fromUtf8("Über Loops"), {}, QString::fromUtf8("Über Loops"), "ber-loops"},
        {"!!!", {}, "!!!", "template"},
        {"!!!", {"template"}, "!!!", "template-2"},
        {"Drum Kit", {"drum-kit", "drum-kit-2"}, "Drum Kit", "drum-kit-3"},
        // Line breaks are not trimmed, and a tab inside is dropped rather than hyphenated.
        {"Kit\n", {}, "Kit\n", "kit"},
        {"A\tB", {}, "A\tB", "ab"},
    };
    for (const Case& c : cases) {
        // nullopt marks the preset as new, which is what makes build() derive an id from the name.
        const CustomPreset preset = named(c.name).build(std::nullopt, c.taken);
        EXPECT_EQ(preset.name, c.expectedName) << c.name.toStdString();
        EXPECT_EQ(preset.id, c.expectedId) << c.name.toStdString();
    }
}

TEST(PresetEditorStateTest, SaveNeedsANameBeyondSpacesAndTabs)
{
    EXPECT_FALSE(named("").canSave());
    EXPECT_FALSE(named(" \t  ").canSave());
    EXPECT_TRUE(named(" x ").canSave());
}

// The id comes from the original passed to build(). Formats, maxFiles, specialFolders and
// fileExtension have no place in the state, so they are lost on the way through loaded() and
// build() even though the original is at hand.
TEST(PresetEditorStateTest, EditingKeepsTheIdWhateverTheNameAndDropsFieldsWithoutControls)
{
    CustomPreset original;
    original.id = "old-id";
    original.name = "Old";
    original.icon = "waveform";
    original.color = "gray";
    original.audio.formats = QStringList{"wav"};
    original.structure = CustomPreset::FolderStructure{};
    original.structure->maxFiles = 99;
    original.structure->specialFolders = QStringList{"x"};
    original.filename = CustomPreset::FilenameRules{};
    original.filename->fileExtension = "wav";

    PresetEditorState state = PresetEditorState::loaded(original);
    state.name = "Brand New";
    // Both the old id and the one the new name would give are listed as taken, so an id derived
    // afresh could not pass as "old-id".
    const CustomPreset saved = state.build(original, {"old-id", "brand-new"});
    EXPECT_EQ(saved.id, "old-id");
    EXPECT_EQ(saved.name, "Brand New");
    EXPECT_EQ(saved.color, "gray");
    EXPECT_FALSE(saved.audio.formats);
    ASSERT_TRUE(saved.structure);
    EXPECT_FALSE(saved.structure->maxFiles);
    EXPECT_FALSE(saved.structure->specialFolders);
    ASSERT_TRUE(saved.filename);
    EXPECT_FALSE(saved.filename->fileExtension);
}

TEST(PresetEditorStateTest, RequirementsCountOnlyWhileTheirFlagIsOn)
{
    PresetEditorState state = named("T");
    state.sampleRate = 96000;
    state.isFloat = true;
    state.maxDuration = 5;
    state.durationIsHardLimit = false;
    CustomPreset preset = state.build(std::nullopt, {});
    // Four audio values were set above, but with their flags off the result must equal a
    // default-constructed set of requirements.
    EXPECT_EQ(preset.audio, CustomPreset::AudioRequirements{});
    EXPECT_FALSE(preset.structure);
    EXPECT_FALSE(preset.filename);

    // isFloat goes out only together with the bit depth: it was true before this flag was on and
    // still did not appear in the preset.
    state.hasBitDepth = true;
    state.bitDepth = 24;
    state.isFloat = false;
    preset = state.build(std::nullopt, {});
    EXPECT_EQ(preset.audio.bitDepth, 24);
    EXPECT_FALSE(preset.audio.isFloat) << "the editor never writes isFloat false";

    state.isFloat = true;
    state.hasMaxDuration = true;
    state.hasSampleRate = true;
    preset = state.build(std::nullopt, {});
    EXPECT_EQ(preset.audio.isFloat, true);
    EXPECT_EQ(preset.audio.sampleRate, 96000);
    EXPECT_EQ(preset.audio.maxDuration, 5);
    // Unlike isFloat, a false hard limit is written out. An unset optional does not compare equal
    // to false, so this also proves that the field is present.
    EXPECT_EQ(preset.audio.durationIsHardLimit, false);
}

TEST(PresetEditorStateTest, StructureAndFilenameRulesFollowTheirTypes)
{
    PresetEditorState state = named("T");
    state.hasStructure = true;
    CustomPreset preset = state.build(std::nullopt, {});
    ASSERT_TRUE(preset.structure);
    EXPECT_EQ(preset.structure->type, StructureType::any);
    // The folder limit depends on the type and is left out for any, whereas filesPerFolder is
    // written with its default of 128.
    EXPECT_FALSE(preset.structure->maxFolders);
    EXPECT_EQ(preset.structure->filesPerFolder, 128);
    EXPECT_FALSE(preset.structure->parent);

    // Texts typed for another type still count once the type changes.
    state.structureType = StructureType::flat;
    state.parentFolder = "Samples";
    state.folderPrefix = "Bank";
    preset = state.build(std::nullopt, {});
    EXPECT_EQ(preset.structure->parent, "Samples");
    EXPECT_EQ(preset.structure->folderPrefix, "Bank");
    // The numbered type brings maxFolders into the preset, with the default 16 because the test
    // never sets it.
    state.structureType = StructureType::numberedFolders;
    EXPECT_EQ(state.build(std::nullopt, {}).structure->maxFolders, 16);

    state.hasFilenameRules = true;
    preset = state.build(std::nullopt, {});
    ASSERT_TRUE(preset.filename);
    EXPECT_EQ(preset.filename->type, PatternType::any);
    EXPECT_FALSE(preset.filename->prefix);
    EXPECT_FALSE(preset.filename->suffix);
    EXPECT_EQ(preset.filename->maxLength, 32);

    // The type alone decides whether a prefix is written: it is present here although no prefix
    // text was set, and gone again once the type is suffixed.
    state.filenameType = PatternType::prefixed;
    EXPECT_EQ(state.build(std::nullopt, {}).filename->prefix, QString(""));
    state.filenameType = PatternType::suffixed;
    state.filenameSuffix = "_x";
    preset = state.build(std::nullopt, {});
    EXPECT_EQ(preset.filename->suffix, "_x");
    EXPECT_FALSE(preset.filename->prefix);
}

TEST(PresetEditorStateTest, LoadingUsesDefaultsForWhatTheTemplateLacks)
{
    CustomPreset preset;
    preset.id = "t";
    preset.name = "T";
    preset.icon = "custom.icon";
    preset.color = "gray";
    preset.audio.sampleRate = 22050;
    preset.structure = CustomPreset::FolderStructure{};
    // The structure has a type but no limits, so loaded() has to supply 16 folders and 128 files
    // itself.
    preset.structure->type = StructureType::namedFolders;

    const PresetEditorState state = PresetEditorState::loaded(preset);
    EXPECT_TRUE(state.hasSampleRate);
    EXPECT_EQ(state.sampleRate, 22050);
    EXPECT_FALSE(state.hasBitDepth);
    // The flag is off but the value behind it is still a usable default, ready for when the
    // requirement is switched on.
    EXPECT_EQ(state.bitDepth, 16);
    EXPECT_TRUE(state.durationIsHardLimit);
    EXPECT_TRUE(state.hasStructure);
    EXPECT_EQ(state.maxFolders, 16);
    EXPECT_EQ(state.filesPerFolder, 128);
    EXPECT_FALSE(state.hasFilenameRules);
    // Values outside the pickers' entries go back out unchanged.
    const CustomPreset saved = state.build(preset, {});
    EXPECT_EQ(saved.icon, "custom.icon");
    EXPECT_EQ(saved.color, "gray");
    EXPECT_EQ(saved.audio.sampleRate, 22050);
}

TEST(PresetEditorStateTest, EveryColourAndSymbolOnOfferIsDrawn)
{
    QSet<QRgb> colors;
    for (const QString& name : PresetEditorState::availableColors()) {
        EXPECT_NE(colorFromName(name), secondaryColor()) << name.toStdString();
        // The set keeps equal colours once, so two names sharing an RGB value make it smaller than
        // the list of names and fail the size check below.
        colors.insert(colorFromName(name).rgb());
    }
    EXPECT_EQ(colors.size(), PresetEditorState::availableColors().size()) << "no two look alike";

    for (const QString& name : PresetEditorState::availableIcons()) {
        // An unknown name ends the whole test here, before anything is drawn for it.
        ASSERT_TRUE(SymbolIcons::isKnown(name)) << name.toStdString();
        const QImage image = SymbolIcons::pixmap(name, QSize(24, 24), Qt::red).toImage();
        // Images of different size or format compare as unequal, so the blank one copies both;
        // otherwise an empty drawing would pass.
        QImage blank(image.size(), image.format());
        // A new QImage has uninitialised pixels, so it must be filled before it can stand for an
        // empty drawing.
        blank.fill(Qt::transparent);
        EXPECT_NE(image, blank) << name.toStdString() << " drew nothing";
    }
}
