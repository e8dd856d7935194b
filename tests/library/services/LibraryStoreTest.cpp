/*
 * Checks how a LibraryStore keeps bookmarks, module types, ignored sample paths, custom colours
 * and sample library paths in the user defaults. Each test writes through the store, then looks
 * either at the raw stored value or at what the store loads back. Some tests also drop the
 * defaults and read the settings file again, because a value that is right in memory may change
 * its form on the way through the file. The fixture's store and the direct checks share the
 * process-wide defaults, while the last test gives a second store defaults of its own. User
 * messages are shared too, so tests that count them empty the queue first.
 */
#include "library/services/LibraryStore.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "platform/UserMessages.h"
#include "support/FileContents.h"
#include "support/LibraryFeed.h"
#include "support/LibrarySamples.h"
#include "support/TestSandbox.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace library_store_test {
namespace {

using json = nlohmann::json;

// Works on its own copy, so the caller's list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A missing value is recorded as a failure and then parsed as JSON null, so the optional is not
// read while empty. Bytes that are not JSON make parse throw, which also fails the test.
json storedJson(const QString& key)
{
    const auto bytes = UserDefaults::standard().data(key);
    EXPECT_TRUE(bytes.has_value()) << key.toStdString();
    return json::parse(bytes.value_or("null").toStdString());
}

// Writes the settings file and reads it back, so values must survive the file's encoding.
void reloadDefaults(const TestSandbox& sandbox)
{
    // Syncing comes first, so the file holds the pending changes before the path leaves it and
    // returns to it.
    UserDefaults::standard().sync();
    UserDefaults::setStoragePath(QString());
    UserDefaults::setStoragePath(sandbox.settingsFile());
}

class LibraryStoreTest : public ::testing::Test {
protected:
    // Makes the directory on disk, because a bookmark to a path that does not exist cannot be
    // saved.
    QString folder(const QString& name)
    {
        const QString path = sandbox.root() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    // Declared before the store, so it is built first and destroyed last.
    TestSandbox sandbox;
    // The store gets a function, so the standard defaults are looked up when it calls that
    // function and not when the fixture is built.
    LibraryStore store{[]() -> UserDefaults& { return UserDefaults::standard(); }};
};

TEST_F(LibraryStoreTest, bookmarksAreBase64MembersOfOneJsonObject)
{
    const QString drums = folder("Drums");
    const QString keys = folder("Keys");
    store.saveBookmark(drums);
    store.saveBookmark(keys);
    store.saveBookmark(drums); // replaces

    const json stored = storedJson(Preferences::libraryBookmarks);
    ASSERT_TRUE(stored.is_object());
    // Three saves for two folders leave two members: the second save of Drums reuses its key.
    EXPECT_EQ(stored.size(), 2u);
    // With the abort option, a character outside the Base64 alphabet gives a failed result.
    // Without it the decoder would skip such characters and the check below would pass on
    // malformed text.
    const auto bytes = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(stored.at(drums.toStdString()).get<std::string>()),
        QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(store.loadBookmarks().value(drums), *bytes);
    // Compared as a list, so order counts: the path ending in Drums comes before the one ending in
    // Keys.
    EXPECT_EQ(store.loadBookmarks().keys(), (QList<QString>{drums, keys}));
}

// A failed save must tell the user and print one line, both with the same wording, and leave the
// earlier bookmark in place.
TEST_F(LibraryStoreTest, aBookmarkThatCannotBeMadeIsReportedAndStoresNothing)
{
    const QString drums = folder("Drums");
    store.saveBookmark(drums);

    // Empties the queue, so the messages taken after the failed save belong to that save.
    UserMessages::shared().take();
    testing::internal::CaptureStdout();
    store.saveBookmark(sandbox.root() + "/missing");
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the prefix.
    EXPECT_EQ(out.rfind("Failed to save bookmark: ", 0), 0u) << out;
    const QList<UserMessages::Message> told = UserMessages::shared().take();
    ASSERT_EQ(told.size(), 1);
    // Rebuilds the printed line from the message's two parts, so the console and the user cannot
    // be told different things.
    EXPECT_EQ(told[0].text + ": " + told[0].details + "\n", QString::fromStdString(out));
    // A single newline means the details hold no line break of their own.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(store.loadBookmarks().keys(), QList<QString>{drums});
}

// For each form of damage, loading must return the readable entries, copy the damaged settings
// file aside once, tell the user once, and store the repaired value so that the next load is
// quiet.
TEST_F(LibraryStoreTest, aDamagedValueIsKeptAsideAndWhatCanBeReadOfItStaysInUse)
{
    const QString bookmarks = Preferences::libraryBookmarks;
    const QString types = Preferences::libraryModuleTypes;
    const QString ignored = Preferences::ignoredSamples;
    const QString colours = Preferences::libraryCustomColors;
    // A value as the settings file holds it: bytes in the form they are written in, or a form
    // edited by hand.
    const auto data = [](const QByteArray& bytes) { return QVariant(QVariantList{"d", bytes}); };
    const QByteArray marks = R"({"/b": "YQ=="})";
    const QByteArray paths = R"(["/a.wav", "/b.wav"])";
    // Each row gives the key, the damaged value and the entries expected to survive. Text cut off
    // midway keeps its complete entries: an array ending inside "/b.w" still yields "/a.wav". An
    // entry of the wrong type is dropped alone, but a wrong outer kind, such as an array where an
    // object belongs, yields nothing.
    const struct {
        QString key;
        QVariant stored;
        QStringList readable;
    } cases[] = {
        {bookmarks, data("not json"), {}},
        {bookmarks, data(R"({"/a": 3, "/b": "YQ=="})"), {"/b"}},
        {bookmarks, data(R"({"/a": "***", "/b": "YQ=="})"), {"/b"}},
        {bookmarks, data(R"({"/b": "YQ==", "/c": "Yg)"), {"/b"}},
        {bookmarks, data(R"(["/a"])"), {}},
        {types, data(R"({"/a": {"type": "builtIn"}, "/b": "{}"})"), {"/b"}},
        {ignored, data(R"(["/a.wav", 1])"), {"/a.wav"}},
        {ignored, data(R"(["/a.wav", "/b.w)"), {"/a.wav"}},
        {ignored, data(R"({"/a.wav": true})"), {}},
        {colours, data(R"({"/a": "red", "/b)"), {"/a"}},
        // Another type letter, the bytes without their wrapper, plain text, a list of strings.
        {bookmarks, QVariantList{"e", marks}, {"/b"}},
        {bookmarks, QStringList{"d", marks}, {"/b"}},
        {bookmarks, QString(marks), {"/b"}},
        {bookmarks, "plain text", {}},
        {bookmarks, QStringList{"/a", "/b"}, {}},
        {ignored, QVariantList{"e", paths}, {"/a.wav", "/b.wav"}},
        {ignored, QStringList{"d", paths}, {"/a.wav", "/b.wav"}},
        {ignored, QString(paths), {"/a.wav", "/b.wav"}},
        {ignored, QStringList{"/a.wav", "/b.wav"}, {}},
    };
    // Runs the loader that belongs to the key. The load is also what sets off the copy and the
    // message, so calling this is the action under test and not just a way to look.
    const auto readable = [&](const QString& key) {
        QStringList keys;
        if (key == bookmarks)
            keys = store.loadBookmarks().keys();
        else if (key == types)
            keys = store.loadModuleTypes().keys();
        else if (key == ignored)
            keys = sorted(store.loadIgnoredPaths().values()); // a set: no order of its own
        else
            keys = store.loadCustomColors().keys();
        return keys;
    };
    // The value as the file holds it, in the section a data value has.
    const auto onFile = [](const QString& file, const QString& key) {
        return QSettings(file, QSettings::IniFormat).value(key + "/value");
    };
    for (const auto& c : cases) {
        QString trace;
        // The temporary QDebug has written everything to the string by the end of this statement,
        // so the trace is complete on the next line.
        QDebug(&trace) << c.key << c.stored;
        SCOPED_TRACE(trace.toStdString());
        // Pending changes go out before the file is edited from outside, so they do not land on
        // top of the edit.
        UserDefaults::standard().sync();
        // The temporary QSettings writes its change when it is destroyed at the end of the
        // statement, in time for the reload.
        QSettings(sandbox.settingsFile(), QSettings::IniFormat).setValue(c.key + "/value", c.stored);
        reloadDefaults(sandbox);
        // Read back from the file and not taken from the table, since the file's text form can
        // change a variant's type. The copy is later read the same way, so the two can be
        // compared.
        const QVariant stored = onFile(sandbox.settingsFile(), c.key);
        UserMessages::shared().take();
        const QStringList before = damagedCopies(sandbox.settingsFile());

        EXPECT_EQ(readable(c.key), c.readable);
        const QStringList after = damagedCopies(sandbox.settingsFile());
        // Must be an assertion that stops the test: one path more than before guarantees that the
        // search below finds a new one and does not dereference the end.
        ASSERT_EQ(after.size(), before.size() + 1);
        const QString kept =
            *std::find_if(after.begin(), after.end(), [&](const QString& p) { return !before.contains(p); });
        EXPECT_EQ(onFile(kept, c.key), stored) << "kept as it was";
        EXPECT_EQ(UserMessages::shared().take().size(), 1);
        // Stored again as read: read again, nothing more is kept or told.
        EXPECT_EQ(readable(c.key), c.readable);
        // The second read above may come from memory; this reload shows that the repaired value
        // reached the file as well.
        reloadDefaults(sandbox);
        EXPECT_EQ(readable(c.key), c.readable);
        EXPECT_EQ(damagedCopies(sandbox.settingsFile()).size(), after.size());
        EXPECT_TRUE(UserMessages::shared().take().isEmpty());
        UserDefaults::standard().remove(c.key);
    }

    // Saving over a damaged value without loading it first must work too, and the new bookmark is
    // then the only one.
    UserDefaults::standard().setData(Preferences::libraryBookmarks, "not json");
    const QString drums = folder("Drums");
    store.saveBookmark(drums);
    EXPECT_EQ(store.loadBookmarks().keys(), QList<QString>{drums});
}

// A module type is stored under the folder's path, next to its bookmark, and removing the bookmark
// must take the type along.
TEST_F(LibraryStoreTest, moduleTypesHoldTheTypesJsonTextAndGoWithTheBookmark)
{
    const QString drums = folder("Drums");
    const QString keys = folder("Keys");
    store.saveBookmark(drums);
    store.saveBookmark(keys);
    store.saveModuleType(drums, BuiltInModule::octatrack);
    store.saveModuleType(keys, CollectionType::custom("my-kit"));

    const json stored = storedJson(Preferences::libraryModuleTypes);
    // The member is a string that itself holds JSON, so it takes a second parse to compare it by
    // content and not by spacing or key order.
    const json inner = json::parse(stored.at(drums.toStdString()).get<std::string>());
    EXPECT_EQ(inner, json::parse(R"({"type": "builtIn", "value": "octatrack"})"));
    EXPECT_EQ(CollectionType::fromJsonText(store.loadModuleTypes().value(keys).toUtf8()),
              CollectionType::custom("my-kit"));

    store.removeBookmark(drums);
    EXPECT_EQ(store.loadBookmarks().keys(), QList<QString>{keys});
    EXPECT_EQ(store.loadModuleTypes().keys(), QList<QString>{keys});
}

TEST_F(LibraryStoreTest, sampleLibraryPathsFallBackToTheOlderPathOnlyWhileAbsent)
{
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_TRUE(store.loadSampleLibraryPaths().isEmpty());

    defaults.setString(Preferences::masterLibraryPath, "/old");
    EXPECT_EQ(store.loadSampleLibraryPaths(), QSet<QString>{"/old"});

    // The first write carries the older path over; it is never written or removed itself.
    store.addSampleLibraryPath("/new");
    reloadDefaults(sandbox);
    // Asks the defaults directly, because the store's own answer could contain "/old" through the
    // fallback without its having been written.
    EXPECT_EQ(UserDefaults::standard().stringArray(Preferences::sampleLibraryPaths).value_or(QStringList{}).size(), 2);
    EXPECT_EQ(store.loadSampleLibraryPaths(), (QSet<QString>{"/old", "/new"}));

    // One element and then none must survive the settings file as arrays, and an empty array
    // still hides the older path.
    store.removeSampleLibraryPath("/old");
    reloadDefaults(sandbox);
    EXPECT_EQ(store.loadSampleLibraryPaths(), QSet<QString>{"/new"});
    store.removeSampleLibraryPath("/new");
    reloadDefaults(sandbox);
    EXPECT_TRUE(store.loadSampleLibraryPaths().isEmpty());
    // Taking "/old" out of the new list leaves the older key as it was.
    EXPECT_EQ(UserDefaults::standard().string(Preferences::masterLibraryPath), "/old");

    // A value of another kind under the new key is not an array: the older path applies.
    UserDefaults::standard().setString(Preferences::sampleLibraryPaths, "/x");
    EXPECT_EQ(store.loadSampleLibraryPaths(), QSet<QString>{"/old"});
}

TEST_F(LibraryStoreTest, ignoringTogglesTheFlagAndTheStoredPath)
{
    const SamplePtr kick = Sample::create("/lib/kick.wav", "/lib");
    const SampleLibraryPtr library = libraryListing("/lib", {kick});
    // Built before the toggles, so that it hears them.
    LibraryFeed feed(*library);
    // One change with one field: each toggle is expected to be announced once and to name nothing
    // but the ignored flag.
    const QList<LibraryChanges::Fields> ignored{LibraryChanges::Field::ignored};

    store.toggleIgnored(kick);
    EXPECT_TRUE(kick->isIgnored());
    EXPECT_EQ(feed.told(*kick), ignored);
    EXPECT_EQ(storedJson(Preferences::ignoredSamples), json::parse(R"(["/lib/kick.wav"])"));

    store.toggleIgnored(kick);
    EXPECT_FALSE(kick->isIgnored());
    EXPECT_EQ(feed.told(*kick), ignored);
    // Removing the last path leaves an empty array under the key, not a missing value.
    EXPECT_EQ(storedJson(Preferences::ignoredSamples), json::array());
}

// Covers three states: kick is stored but not yet flagged and gets the flag, snare is flagged but
// not stored and keeps it, and hat is neither and stays unflagged.
TEST_F(LibraryStoreTest, applyingIgnoredFlagsSetsButNeverClears)
{
    store.addIgnoredPath("/lib/kick.wav");
    const SamplePtr kick = Sample::create("/lib/kick.wav", "/lib");
    const SamplePtr snare = Sample::create("/lib/snare.wav", "/lib");
    snare->setIsIgnored(true);
    const SamplePtr hat = Sample::create("/lib/hat.wav", "/lib");

    store.applyIgnoredFlags({kick, snare, hat});
    EXPECT_TRUE(kick->isIgnored());
    EXPECT_TRUE(snare->isIgnored());
    EXPECT_FALSE(hat->isIgnored());
}

// Passing no colour removes the library's entry. Saving a colour does not touch the library
// object, so a caller that wants it shown has to set it there itself.
TEST_F(LibraryStoreTest, customColoursAreStoredByLibraryPathAndRemovedByNone)
{
    const auto library = SampleLibrary::create("/lib/Drums", std::nullopt, BuiltInModule::generic);
    store.saveCustomColor(QString("mint"), library);
    EXPECT_EQ(storedJson(Preferences::libraryCustomColors), json::parse(R"({"/lib/Drums": "mint"})"));
    EXPECT_FALSE(library->customColorOverride()); // storing only

    store.saveCustomColor(std::nullopt, library);
    EXPECT_TRUE(store.loadCustomColors().isEmpty());
}

// The store works on the defaults it is given, not on the process's.
TEST_F(LibraryStoreTest, readsAndWritesOnlyTheDefaultsItIsGiven)
{
    // Declared before the store whose function refers to it, so it outlives that store.
    UserDefaults own(sandbox.root() + "/own.ini");
    LibraryStore ownStore{[&own]() -> UserDefaults& { return own; }};
    ownStore.addIgnoredPath("/lib/kick.wav");
    ownStore.saveCustomColor(QString("mint"), SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic));

    EXPECT_EQ(ownStore.loadIgnoredPaths(), QSet<QString>{"/lib/kick.wav"});
    EXPECT_TRUE(own.contains(Preferences::ignoredSamples));
    // Checked in both directions: the entries are in the store's own defaults above, and here the
    // standard ones have neither.
    EXPECT_TRUE(store.loadIgnoredPaths().isEmpty());
    EXPECT_TRUE(store.loadCustomColors().isEmpty());
    EXPECT_FALSE(UserDefaults::standard().contains(Preferences::libraryCustomColors));
}

} // namespace

} // namespace library_store_test
