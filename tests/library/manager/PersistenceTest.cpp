/*
 * Saves and loads a LibraryManager's bookmarks, module types, ignored paths, custom colours and
 * sample library paths, and checks both what the loaders return and the form the values have in
 * UserDefaults. The stored form is read around the manager, as raw JSON or as a string array, so
 * an error made alike in writing and reading would still show. Some tests also send the settings
 * through the file and back, because a value can be right in memory and change in the file's
 * encoding. Other tests plant broken values directly and expect the loaders to come back empty.
 */
#include "library/manager/LibraryManager.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// A missing key is recorded as a failure and then read as JSON null, so the caller's comparison
// still runs instead of dereferencing an empty optional.
json storedJson(const QString& key)
{
    const auto bytes = UserDefaults::standard().data(key);
    EXPECT_TRUE(bytes.has_value()) << key.toStdString();
    return json::parse(bytes.value_or("null").toStdString());
}

// Writes the settings file and reads it back, so values must survive the file's encoding.
void reloadDefaults(const TestSandbox& sandbox)
{
    // Has to come before the path is switched, so that the values set so far are in the file that
    // is read back.
    UserDefaults::standard().sync();
    UserDefaults::setStoragePath(QString());
    UserDefaults::setStoragePath(sandbox.settingsFile());
}

class PersistenceTest : public ::testing::Test {
protected:
    // Makes the folder on disk as well as its path, because saving a bookmark for a folder that
    // does not exist fails, as a test below shows.
    QString folder(const QString& name)
    {
        const QString path = sandbox.root() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    TestSandbox sandbox;
    LibraryManager manager;
};

TEST_F(PersistenceTest, bookmarksAreBase64MembersOfOneJsonObject)
{
    const QString drums = folder("Drums");
    const QString keys = folder("Keys");
    manager.saveBookmark(drums);
    manager.saveBookmark(keys);
    manager.saveBookmark(drums); // replaces

    const json stored = storedJson(Preferences::libraryBookmarks);
    ASSERT_TRUE(stored.is_object());
    // Three saves but two members: the second save of Drums took the place of the first.
    EXPECT_EQ(stored.size(), 2u);
    // Decoded strictly, since Qt's default skips characters that are not base64 and would let a
    // damaged value pass.
    const auto bytes = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(stored.at(drums.toStdString()).get<std::string>()),
        QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(manager.loadBookmarks().value(drums), *bytes);
    EXPECT_EQ(manager.loadBookmarks().keys(), (QList<QString>{drums, keys}));
}

TEST_F(PersistenceTest, aBookmarkThatCannotBeMadeIsReportedAndStoresNothing)
{
    const QString drums = folder("Drums");
    manager.saveBookmark(drums);

    testing::internal::CaptureStdout();
    manager.saveBookmark(sandbox.root() + "/missing");
    const std::string out = testing::internal::GetCapturedStdout();
    // A search backwards from position 0 can match only at the start, so this tests for the prefix
    // and leaves the system's own wording open.
    EXPECT_EQ(out.rfind("Failed to save bookmark: ", 0), 0u) << out;
    // One newline means the failure was reported once, on a single line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(manager.loadBookmarks().keys(), QList<QString>{drums});
}

TEST_F(PersistenceTest, undecodableValuesReadAsEmptyAndAreReplacedByTheNextWrite)
{
    // Each value breaks in its own way: text that is no JSON, a member of the wrong type, a string
    // that is not base64, an array where an object belongs and the reverse. One bad element spoils
    // the whole value: in ["/a.wav", 1] the first path is fine, yet nothing is loaded.
    const struct {
        QString key;
        QByteArray bytes;
    } cases[] = {
        {Preferences::libraryBookmarks, "not json"},
        {Preferences::libraryBookmarks, R"({"/a": 3})"},
        {Preferences::libraryBookmarks, R"({"/a": "***"})"},
        {Preferences::libraryBookmarks, R"(["/a"])"},
        {Preferences::libraryModuleTypes, R"({"/a": {"type": "builtIn"}})"},
        {Preferences::ignoredSamples, R"(["/a.wav", 1])"},
        {Preferences::ignoredSamples, R"({"/a.wav": true})"},
        {Preferences::libraryCustomColors, "{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        UserDefaults::standard().setData(c.key, c.bytes);
        EXPECT_TRUE(manager.loadBookmarks().isEmpty());
        EXPECT_TRUE(manager.loadModuleTypes().isEmpty());
        EXPECT_TRUE(manager.loadIgnoredPaths().isEmpty());
        EXPECT_TRUE(manager.loadCustomColors().isEmpty());
        // Clears the key again, so that the next case is judged with its own value alone.
        UserDefaults::standard().remove(c.key);
    }

    UserDefaults::standard().setData(Preferences::libraryBookmarks, "not json");
    const QString drums = folder("Drums");
    manager.saveBookmark(drums);
    EXPECT_EQ(manager.loadBookmarks().keys(), QList<QString>{drums});
}

TEST_F(PersistenceTest, moduleTypesHoldTheTypesJsonTextAndGoWithTheBookmark)
{
    const QString drums = folder("Drums");
    const QString keys = folder("Keys");
    manager.saveBookmark(drums);
    manager.saveBookmark(keys);
    manager.saveModuleType(drums, BuiltInModule::octatrack);
    manager.saveModuleType(keys, CollectionType::custom("my-kit"));

    const json stored = storedJson(Preferences::libraryModuleTypes);
    // The member is itself a string holding JSON, so it takes a second parse to reach the type.
    const json inner = json::parse(stored.at(drums.toStdString()).get<std::string>());
    EXPECT_EQ(inner, json::parse(R"({"type": "builtIn", "value": "octatrack"})"));
    EXPECT_EQ(CollectionType::fromJsonText(manager.loadModuleTypes().value(keys).toUtf8()),
              CollectionType::custom("my-kit"));

    // Removing the bookmark takes the module type stored for the same path with it and leaves the
    // entries for Keys alone.
    manager.removeBookmark(drums);
    EXPECT_EQ(manager.loadBookmarks().keys(), QList<QString>{keys});
    EXPECT_EQ(manager.loadModuleTypes().keys(), QList<QString>{keys});
}

TEST_F(PersistenceTest, sampleLibraryPathsFallBackToTheOlderPathOnlyWhileAbsent)
{
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_TRUE(manager.loadSampleLibraryPaths().isEmpty());

    defaults.setString(Preferences::masterLibraryPath, "/old");
    EXPECT_EQ(manager.loadSampleLibraryPaths(), QSet<QString>{"/old"});

    // The first write carries the older path over; it is never written or removed itself.
    manager.addSampleLibraryPath("/new");
    reloadDefaults(sandbox);
    // Counts the elements in storage. The loader's result alone could not tell a carried-over
    // "/old" from one merged in while loading.
    EXPECT_EQ(UserDefaults::standard().stringArray(Preferences::sampleLibraryPaths).value_or(QStringList{}).size(), 2);
    EXPECT_EQ(manager.loadSampleLibraryPaths(), (QSet<QString>{"/old", "/new"}));

    // One element and then none must survive the settings file as arrays, and an empty array
    // still hides the older path.
    manager.removeSampleLibraryPath("/old");
    reloadDefaults(sandbox);
    EXPECT_EQ(manager.loadSampleLibraryPaths(), QSet<QString>{"/new"});
    manager.removeSampleLibraryPath("/new");
    reloadDefaults(sandbox);
    // Were the empty array lost in the file, the key would count as absent and "/old" would come
    // back here.
    EXPECT_TRUE(manager.loadSampleLibraryPaths().isEmpty());
    EXPECT_EQ(UserDefaults::standard().string(Preferences::masterLibraryPath), "/old");

    // A value of another kind under the new key is not an array: the older path applies.
    UserDefaults::standard().setString(Preferences::sampleLibraryPaths, "/x");
    EXPECT_EQ(manager.loadSampleLibraryPaths(), QSet<QString>{"/old"});
}

TEST_F(PersistenceTest, ignoringTogglesTheFlagAndTheStoredPath)
{
    const SamplePtr kick = Sample::create("/lib/kick.wav", "/lib");
    QSignalSpy flag(kick.get(), &Sample::isIgnoredChanged);

    manager.toggleIgnored(kick);
    EXPECT_TRUE(kick->isIgnored());
    EXPECT_EQ(storedJson(Preferences::ignoredSamples), json::parse(R"(["/lib/kick.wav"])"));

    manager.toggleIgnored(kick);
    EXPECT_FALSE(kick->isIgnored());
    // Two toggles give two signals, one for each change of the flag.
    EXPECT_EQ(flag.count(), 2);
    // Ignoring nothing is stored as an empty array; the key stays.
    EXPECT_EQ(storedJson(Preferences::ignoredSamples), json::array());
}

TEST_F(PersistenceTest, applyingIgnoredFlagsSetsButNeverClears)
{
    // Three starting points: kick has a stored path but no flag, snare a flag but no stored path,
    // and hat neither. Applying must set the first, keep the second and leave the third alone.
    manager.addIgnoredPath("/lib/kick.wav");
    const SamplePtr kick = Sample::create("/lib/kick.wav", "/lib");
    const SamplePtr snare = Sample::create("/lib/snare.wav", "/lib");
    snare->setIsIgnored(true);
    const SamplePtr hat = Sample::create("/lib/hat.wav", "/lib");

    manager.applyIgnoredFlags({kick, snare, hat});
    EXPECT_TRUE(kick->isIgnored());
    EXPECT_TRUE(snare->isIgnored());
    EXPECT_FALSE(hat->isIgnored());
}

TEST_F(PersistenceTest, customColoursAreStoredByLibraryPathAndRemovedByNone)
{
    const auto library = SampleLibrary::create("/lib/Drums", std::nullopt, BuiltInModule::generic);
    manager.saveCustomColor(QString("mint"), library);
    EXPECT_EQ(storedJson(Preferences::libraryCustomColors), json::parse(R"({"/lib/Drums": "mint"})"));
    EXPECT_FALSE(library->customColorOverride()); // storing only

    // Passing no colour removes the library's entry, so the loader finds nothing for it.
    manager.saveCustomColor(std::nullopt, library);
    EXPECT_TRUE(manager.loadCustomColors().isEmpty());
}

} // namespace
