/*
 * Checks which folders a built-in module or a custom preset asks for, first as lists of relative
 * paths and then as folders made under a sandbox. Path lists are compared in order, so parents,
 * numbered folders and extra names must come out in the expected sequence. Disk contents are read
 * back through a sorted listing, where only the set of entries matters. Custom presets are found
 * by id, so each lookup runs while the PresetScope holding them is alive.
 */
#include "library/manager/LibraryManager.h"

#include "model/templates/PresetManager.h"
#include "support/PresetScope.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Both ends are included, and a start above the end gives an empty list. The format receives one
// int, so it must hold exactly one int conversion: "%02d" makes "01" of 1, "%d" makes "1".
QStringList range(const QString& prefix, int from, int to, const char* format = "%02d")
{
    QStringList names;
    for (int k = from; k <= to; ++k)
        names << prefix + QString::asprintf(format, k);
    return names;
}

// Hidden entries count too, so a stray dot file would fail a comparison. QDirIterator promises no
// order, hence the sort, which also puts "Wavs" ahead of "Wavs/keep.wav".
QStringList tree(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

CustomPreset presetWith(const QString& id, CustomPreset::FolderStructure structure)
{
    CustomPreset preset;
    preset.id = id;
    preset.name = id;
    preset.structure = structure;
    return preset;
}

} // namespace

TEST(FolderTemplates, EveryModuleLaysOutItsFolders)
{
    // Each bank precedes its own eight subfolders and the pool closes the list: 2 * (1 + 8) + 1 =
    // 19 paths.
    QStringList squid;
    for (const QString& bank : {QString("ALM022/Bank01"), QString("ALM022/Bank02")})
        squid << bank << range(bank + "/", 1, 8, "%d");
    squid << "ALM022/Pool";

    const struct {
        BuiltInModule module;
        // With rample, 105 runs past one letter: A0 to A99 take 100 folders and B0 to B4 the other
        // five.
        int count;
        QStringList expected;
    } cases[] = {
        {BuiltInModule::multigrain, 3, {"Wavs", "Recs", "Project01", "Project02", "Project03"}},
        {BuiltInModule::morphagene, 5, {}},
        {BuiltInModule::squidSalmple, 2, squid},
        {BuiltInModule::ericaSampleDrum, 4, {"SAMPLES"}},
        {BuiltInModule::radioMusic, 16, range("", 1, 16)},
        {BuiltInModule::rample, 105, range("A", 0, 99, "%d") + range("B", 0, 4, "%d")},
        {BuiltInModule::rample, 0, {}},
        {BuiltInModule::blackbox, 1, {"Presets", "Samples"}},
        {BuiltInModule::octatrack, 1, {"AUDIO/Project01"}},
        {BuiltInModule::digitakt, 9, {"Samples"}},
        {BuiltInModule::generic, 9, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryManager::moduleFolderPaths(c.module, c.count), c.expected)
            << c.module.rawValue().toStdString() << " " << c.count;

    // 26 letters with 100 folders each make 2600, so a request for 3000 stops at Z99.
    const QStringList rample = LibraryManager::moduleFolderPaths(BuiltInModule::rample, 3000);
    EXPECT_EQ(rample.size(), 2600);
    EXPECT_EQ(rample.last(), "Z99");
}

TEST(FolderTemplates, CustomTemplatesFollowTheirStructure)
{
    using Type = CustomPreset::FolderStructure::StructureType;
    // The template's own 4 wins over the 10 passed below, giving Banks/Kit01 to Banks/Kit04. The
    // extra name follows them under the same parent.
    CustomPreset::FolderStructure named{Type::namedFolders, "Banks", "Kit", 4, {}, {}, QStringList{"Favourites"}};
    // Parent and prefix are filled in to show that this type uses neither: the result is plain
    // "01", "02", "03".
    CustomPreset::FolderStructure numbered{Type::numberedFolders, "Ignored", "Pre", {}, {}, {}, {}};
    CustomPreset::FolderStructure single{Type::singleFolder, "Samples", {}, {}, {}, {}, {}};
    CustomPreset::FolderStructure flat{Type::flat, "Samples", {}, {}, {}, {}, {}};
    PresetScope scope({presetWith("named", named), presetWith("numbered", numbered), presetWith("single", single),
                       presetWith("flat", flat)});

    EXPECT_EQ(LibraryManager::presetFolderPaths("named", 10),
              range("Banks/Kit", 1, 4) + QStringList{"Banks/Favourites"});
    EXPECT_EQ(LibraryManager::presetFolderPaths("numbered", 3), (QStringList{"01", "02", "03"}));
    EXPECT_EQ(LibraryManager::presetFolderPaths("single", 3), QStringList{"Samples"});
    EXPECT_EQ(LibraryManager::presetFolderPaths("flat", 3), QStringList{});
    // An unknown id gives an empty list, the same answer as a flat template.
    EXPECT_EQ(LibraryManager::presetFolderPaths("no such template", 3), QStringList{});
}

TEST(FolderTemplates, NamesThatWouldLeaveTheCollectionCreateNothing)
{
    TestSandbox sandbox;
    using Type = CustomPreset::FolderStructure::StructureType;
    // The bad part sits in the parent, the prefix or the extra names. One bad extra name refuses
    // the whole template, so "ok" and the Kit folders beside it are not made either.
    const QList<CustomPreset::FolderStructure> unsafe{
        {Type::singleFolder, "..", {}, {}, {}, {}, {}},
        {Type::namedFolders, "../../outside", "Kit", {}, {}, {}, {}},
        {Type::namedFolders, {}, "x/../../", {}, {}, {}, {}},
        {Type::namedFolders, "Banks", "Kit", 2, {}, {}, QStringList{"ok", ".."}},
        {Type::namedFolders, "Banks", "Kit", 2, {}, {}, QStringList{""}},
    };
    for (int i = 0; i < unsafe.size(); ++i) {
        PresetScope scope({presetWith("bad", unsafe[i])});
        // The collection lies one level down in a card folder of its own, so that the listing of
        // that card also shows anything made next to the collection.
        const QString root = sandbox.path(QString("card%1/collection").arg(i));
        QDir().mkpath(root);
        const auto failure = LibraryManager::createPresetFolders("bad", root, 3);
        ASSERT_TRUE(failure.has_value()) << i;
        EXPECT_TRUE(failure->startsWith("Invalid folder name in template")) << failure->toStdString();
        EXPECT_EQ(tree(QFileInfo(root).absolutePath()), QStringList{"collection"}) << i;
    }
}

TEST(FolderTemplates, CreatesOnDiskBesideExistingContents)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("mg");
    QDir().mkpath(root + "/Wavs");
    QFile keep(root + "/Wavs/keep.wav");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // Success is nullopt. The existing Wavs folder is no error, and the file in it survives.
    EXPECT_EQ(LibraryManager::createModuleFolders(BuiltInModule::multigrain, root, 2), std::nullopt);
    EXPECT_EQ(tree(root), (QStringList{"Project01", "Project02", "Recs", "Wavs", "Wavs/keep.wav"}));

    // A file where a folder must go ends the template with the error; earlier folders stay.
    const QString blocked = sandbox.path("ot");
    QDir().mkpath(blocked);
    QFile file(blocked + "/AUDIO");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(LibraryManager::createModuleFolders(BuiltInModule::octatrack, blocked, 2), QString("Not a directory"));
}
