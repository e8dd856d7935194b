/*
 * Exercises PresetManager against real folders on disk: each test points a manager at a folder
 * inside its own sandbox, then compares the manager's list, the files, the captured standard
 * output and, in some tests, the queue of user messages. Adding, updating and deleting return an
 * optional error, so ASSERT_FALSE on such a call means that it succeeded. Where a change must have
 * reached the disk, a second manager is built on the same folder and its list is checked. Standard
 * output has to be captured before the manager is built, because the constructor already loads the
 * folder.
 */
#include "model/templates/PresetManager.h"

#include "platform/UserMessages.h"
#include "support/FileContents.h"
#include "support/PeakMemory.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace preset_manager_test {
namespace {

// Icon and color are fixed, so two presets made with the same id and name compare equal; the test
// that assigns an equal list relies on this.
CustomPreset makePreset(const QString& id, const QString& name)
{
    CustomPreset preset;
    preset.id = id;
    preset.name = name;
    preset.icon = "folder.fill";
    preset.color = "gray";
    return preset;
}

// The parent folder must exist already, as opening a file for writing does not create it. The
// bytes are on disk on return because the QFile closes when it leaves scope. ASSERT_TRUE needs a
// function returning void, and a failure leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Goes through the preset's own toJson, whose result is dereferenced unchecked, so it must yield a
// value even for an id such as "../outside". The dump is compact, unlike the indented text that
// addPreset writes.
QByteArray presetJson(const QString& id, const QString& name)
{
    return QByteArray::fromStdString(makePreset(id, name).toJson()->dump());
}

// Keeps the manager's order, so comparing with a literal list checks the sorting as well as the
// content.
QStringList names(const PresetManager& manager)
{
    QStringList list;
    for (const CustomPreset& preset : manager.customPresets())
        list.append(preset.name);
    return list;
}

// Hidden files are listed too, so a leftover dot file would make a comparison fail.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class PresetManagerTest : public testing::Test {
protected:
    TestSandbox sandbox;
    // Initialized from the sandbox, so it must stay declared after it.
    QString dir = sandbox.path("presets");
};

} // namespace

TEST_F(PresetManagerTest, MissingOrEmptyFolderLoadsNothingSilently)
{
    testing::internal::CaptureStdout();
    // Neither the folder nor its parent exists yet; the isDir check below shows that building the
    // manager creates both.
    PresetManager missing(sandbox.root() + "/nowhere/presets");
    PresetManager empty(dir);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(missing.customPresets().isEmpty());
    EXPECT_TRUE(QFileInfo(sandbox.root() + "/nowhere/presets").isDir());
    EXPECT_TRUE(empty.customPresets().isEmpty());
}

TEST_F(PresetManagerTest, LoadsValidFilesSortedAndReportsBrokenOnes)
{
    QDir().mkpath(dir);
    writeFile(dir + "/b.json", presetJson("b", "beta"));
    writeFile(dir + "/a.json", presetJson("a", "Alpha"));
    // Together with "kit 2" this pins the sort order: case is ignored and digits compare as
    // numbers, so 2 comes before 10. A plain character comparison would put "Kit 10" first.
    writeFile(dir + "/k10.json", presetJson("k10", "Kit 10"));
    writeFile(dir + "/k2.json", presetJson("k2", "kit 2"));
    writeFile(dir + "/notes.txt", "not a template");
    // An upper-case suffix is not picked up: "Upper" is absent from the expected names, and no
    // line is printed about it.
    writeFile(dir + "/KIT.JSON", presetJson("upper", "Upper"));
    writeFile(dir + "/.hidden.json", presetJson("hidden", "Hidden"));
    writeFile(dir + "/broken.json", "{\"id\":");
    // Same id twice: both load, the file name plays no part.
    writeFile(dir + "/copy.json", presetJson("a", "Alpha copy"));

    testing::internal::CaptureStdout();
    PresetManager manager(dir);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(names(manager), (QStringList{"Alpha", "Alpha copy", "beta", "kit 2", "Kit 10"}));
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // leaves the parser's own wording open.
    EXPECT_EQ(output.rfind("Failed to load preset from broken.json: ", 0), 0u) << output;
    // Exactly one line means that the text file, the upper-case suffix and the hidden file were
    // passed over without a report.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

// A new template taking a broken file's id would write over it: loading moves the file aside.
TEST_F(PresetManagerTest, ABrokenFileIsMovedAsideAndTheUserToldOnce)
{
    QDir().mkpath(dir);
    const QByteArray broken = "{\"id\": \"kit\", \"name\": \"Ki";
    writeFile(dir + "/kit.json", broken);
    writeFile(dir + "/a.json", presetJson("a", "Alpha"));
    // The message queue is shared by the whole process; emptying it first keeps messages of
    // earlier tests out of the count below.
    UserMessages::shared().take();

    testing::internal::CaptureStdout();
    PresetManager manager(dir);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Failed to load preset from kit.json: ", 0), 0u) << output;
    EXPECT_EQ(names(manager), QStringList{"Alpha"});
    const QStringList kept = damagedCopies(dir + "/kit.json");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileContents(kept[0]), broken);
    const QList<UserMessages::Message> told = UserMessages::shared().take();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].text, QString::fromUtf8("The custom template in \u201ckit.json\u201d could not be read."));
    EXPECT_TRUE(told[0].details.endsWith("The file is kept as:\n" + kept[0])) << told[0].details.toStdString();

    // The id is free again because the broken file no longer holds the name kit.json. The new file
    // must leave the kept copy's bytes alone.
    ASSERT_FALSE(manager.addPreset(makePreset("kit", "Kit")));
    EXPECT_EQ(fileContents(kept[0]), broken);
    testing::internal::CaptureStdout();
    // The kept copy still lies on disk but must not be taken for a template again: a second load
    // prints nothing and queues no message.
    PresetManager reloaded(dir);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(names(reloaded), (QStringList{"Alpha", "Kit"}));
    EXPECT_TRUE(UserMessages::shared().take().isEmpty());
}

// Read whole, a file far larger than any template would hold up the start and take its size in
// memory: it is moved aside unread, as a broken one is.
TEST_F(PresetManagerTest, AnOverLargeFileIsMovedAsideUnread)
{
    QDir().mkpath(dir);
    writeFile(dir + "/a.json", presetJson("a", "Alpha"));
    {
        // The inner scope closes the file before the manager looks at it. It starts with a valid
        // template and is then extended to 2^30 bytes.
        QFile huge(dir + "/huge.json");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(presetJson("huge", "Huge"));
        ASSERT_TRUE(huge.resize(qint64(1) << 30)) << "sparse, it takes no room";
    }
    UserMessages::shared().take();

    testing::internal::CaptureStdout();
    // Created just before the manager, so that growth covers the load. The bound of 64 << 20 is 64
    // MiB, a sixteenth of the file, so reading the file whole would exceed it.
    const PeakMemory memory;
    PresetManager manager(dir);
    EXPECT_LT(memory.growth(), 64 << 20);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Failed to load preset from huge.json: ", 0), 0u) << output;
    EXPECT_EQ(names(manager), QStringList{"Alpha"});
    const QStringList kept = damagedCopies(dir + "/huge.json");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(kept[0]).size(), qint64(1) << 30);
    EXPECT_FALSE(QFileInfo::exists(dir + "/huge.json"));
    const QList<UserMessages::Message> told = UserMessages::shared().take();
    ASSERT_EQ(told.size(), 1);
    // 2^30 is 1,073,741,824 bytes, which in decimal units gives 1.07 GB.
    EXPECT_TRUE(told[0].details.contains("1.07 GB")) << told[0].details.toStdString();
    EXPECT_TRUE(told[0].details.endsWith("The file is kept as:\n" + kept[0])) << told[0].details.toStdString();
}

TEST_F(PresetManagerTest, AddWritesSortedPrettyFileAndKeepsListSorted)
{
    PresetManager manager(dir);
    QSignalSpy spy(&manager, &PresetManager::customPresetsChanged);
    CustomPreset zed = makePreset("zed", "Zed");
    zed.audio.sampleRate = 48000;
    ASSERT_FALSE(manager.addPreset(zed));
    ASSERT_FALSE(manager.addPreset(makePreset("alpha", "Alpha")));
    EXPECT_EQ(spy.count(), 4); // appended, then sorted, each time
    EXPECT_EQ(names(manager), (QStringList{"Alpha", "Zed"}));
    EXPECT_EQ(filesIn(dir), (QStringList{"alpha.json", "zed.json"}));

    QFile file(dir + "/zed.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Compared byte for byte: keys in alphabetical order, two spaces of indent, a final newline.
    // The rate is a floating-point value and so prints as 48000.0, and it is the only audio key
    // written because no other was set.
    EXPECT_EQ(text,
              "{\n"
              "  \"audio\": {\n"
              "    \"sampleRate\": 48000.0\n"
              "  },\n"
              "  \"color\": \"gray\",\n"
              "  \"icon\": \"folder.fill\",\n"
              "  \"id\": \"zed\",\n"
              "  \"name\": \"Zed\"\n"
              "}\n");

    PresetManager reloaded(dir);
    EXPECT_EQ(reloaded.customPresets(), manager.customPresets());
}

TEST_F(PresetManagerTest, DuplicateAndMissingIdsFailWithoutTouchingFiles)
{
    PresetManager manager(dir);
    ASSERT_FALSE(manager.addPreset(makePreset("kit", "Kit")));
    // Created after the first, successful addition, so it counts only signals from the three
    // failing calls.
    QSignalSpy spy(&manager, &PresetManager::customPresetsChanged);

    const auto duplicate = manager.addPreset(makePreset("kit", "Other"));
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->description(), "A preset with ID 'kit' already exists");
    const auto missing = manager.updatePreset(makePreset("ghost", "Ghost"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->description(), "Preset 'ghost' not found");
    const auto missingDelete = manager.deletePreset("ghost");
    ASSERT_TRUE(missingDelete);
    EXPECT_EQ(missingDelete->description(), "Preset 'ghost' not found");

    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(filesIn(dir), QStringList{"kit.json"});
    EXPECT_EQ(manager.preset("kit")->name, "Kit");
    EXPECT_EQ(PresetError::invalidFormat().description(), "Invalid preset file format");
}

TEST_F(PresetManagerTest, UpdateKeepsPositionUntilNextAddition)
{
    PresetManager manager(dir);
    ASSERT_FALSE(manager.addPreset(makePreset("m", "Middle")));
    ASSERT_FALSE(manager.addPreset(makePreset("z", "Zed")));
    ASSERT_FALSE(manager.updatePreset(makePreset("z", "Alpha")));
    // The renamed preset stays second although "Alpha" sorts before "Middle"; only the next
    // addition sorts the whole list again.
    EXPECT_EQ(names(manager), (QStringList{"Middle", "Alpha"}));
    // A fresh manager reads the folder, which shows that the update reached the file.
    EXPECT_EQ(PresetManager(dir).preset("z")->name, "Alpha");

    ASSERT_FALSE(manager.addPreset(makePreset("b", "Beta")));
    EXPECT_EQ(names(manager), (QStringList{"Alpha", "Beta", "Middle"}));
}

TEST_F(PresetManagerTest, DeleteSucceedsWhenFileIsAlreadyGone)
{
    PresetManager manager(dir);
    ASSERT_FALSE(manager.addPreset(makePreset("a", "A")));
    ASSERT_FALSE(manager.addPreset(makePreset("b", "B")));
    // Removes the file behind the manager's back; deleting the preset must still drop it from the
    // list and report no error.
    ASSERT_TRUE(QFile::remove(dir + "/a.json"));
    EXPECT_FALSE(manager.deletePreset("a"));
    EXPECT_FALSE(manager.deletePreset("b"));
    EXPECT_TRUE(manager.customPresets().isEmpty());
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST_F(PresetManagerTest, AssigningAnEqualListNotifiesNobody)
{
    PresetManager manager(dir);
    ASSERT_FALSE(manager.addPreset(makePreset("a", "A")));
    QSignalSpy spy(&manager, &PresetManager::customPresetsChanged);
    // Equal in value though a different list object, so no signal is due; the changed name in the
    // second assignment gives exactly one.
    manager.setCustomPresets(QList<CustomPreset>{makePreset("a", "A")});
    EXPECT_EQ(spy.count(), 0);
    manager.setCustomPresets(QList<CustomPreset>{makePreset("a", "B")});
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PresetManagerTest, UnsafeIdsNeverReachTheFileSystem)
{
    const QString outside = sandbox.path("outside.json");
    writeFile(outside, "precious");
    PresetManager manager(dir);

    // The last id holds a null character in its middle, built with QChar(0) because a plain C
    // string literal would end there. Each id must fail with invalidId before anything is listed
    // or written.
    const QString unsafe[] = {"", ".hidden", "..", "../outside", "a/b", "a\\b",
                              QString("a") + QChar(0) + "b"};
    for (const QString& id : unsafe) {
        const auto error = manager.addPreset(makePreset(id, "X"));
        ASSERT_TRUE(error) << id.toStdString();
        EXPECT_EQ(error->kind(), PresetError::Kind::invalidId);
    }
    EXPECT_TRUE(manager.customPresets().isEmpty());
    EXPECT_TRUE(filesIn(dir).isEmpty());

    // A hand-edited file whose id points outside is refused at load, so it can never be
    // written or deleted through that id.
    writeFile(dir + "/evil.json", presetJson("../outside", "Evil"));
    testing::internal::CaptureStdout();
    // The file name evil.json is harmless; it is the id inside that gets the file refused.
    manager.loadPresets();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Failed to load preset from evil.json: ", 0), 0u) << output;
    EXPECT_TRUE(manager.customPresets().isEmpty());

    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious");
}

TEST_F(PresetManagerTest, LinksInTheFolderAreNeitherReadNorWrittenThrough)
{
    const QString outside = sandbox.path("elsewhere.json");
    // A valid preset, so if the link were followed, "Outside" would turn up in the list.
    writeFile(outside, presetJson("kit", "Outside"));
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::link(outside, dir + "/kit.json"));

    PresetManager manager(dir);
    EXPECT_TRUE(manager.customPresets().isEmpty());
    ASSERT_FALSE(manager.addPreset(makePreset("kit", "Inside")));

    // Adding "kit" puts a regular file in the place of the link, and the link's target keeps its
    // bytes.
    EXPECT_FALSE(QFileInfo(dir + "/kit.json").isSymLink());
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), presetJson("kit", "Outside"));
}

} // namespace preset_manager_test
