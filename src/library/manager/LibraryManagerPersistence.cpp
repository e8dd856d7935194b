/*
 * Keeps the library manager's lasting state in the preferences store: bookmarks, module types,
 * custom colours, ignored samples and sample library paths. No copy is held in memory here, so
 * each change loads the whole stored value, edits it and writes it back. The string maps share
 * loadStringMap() and storeStringMap(), and bookmarks add a Base64 layer on top because their
 * values are raw bytes. Entries are keyed by url, which is how a flag or colour finds its sample
 * or library again after a new scan has created new objects.
 */
#include "library/manager/LibraryManager.h"

#include "platform/FailureReport.h"
#include "platform/Preferences.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/StoredJson.h"
#include "platform/UserDefaults.h"

#include <optional>

namespace {

using json = nlohmann::json;

// A stored object of strings; one member of another kind spoils the whole value.
QMap<QString, QString> loadStringMap(const QString& key)
{
    const std::optional<json> value = StoredJson::load(key);
    // Callers cannot tell a missing value from one of the wrong kind: both come back as an empty
    // map.
    if (!value || !value->is_object())
        return {};
    QMap<QString, QString> map;
    for (const auto& [name, member] : value->items()) {
        if (!member.is_string())
            return {};
        map.insert(QString::fromStdString(name), QString::fromStdString(member.get<std::string>()));
    }
    return map;
}

void storeStringMap(const QString& key, const QMap<QString, QString>& map)
{
    // Starting from an explicit object stores an empty map as {}; a default-constructed json would
    // be null, which is not an object.
    json object = json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    StoredJson::store(key, object);
}

} // namespace

// The bookmark is created before the store is touched, so a failure is reported and leaves the
// stored bookmarks as they were. An earlier entry for the same url is replaced.
void LibraryManager::saveBookmark(const QString& url)
{
    QString error;
    const std::optional<QByteArray> bookmark = SecurityScopedBookmark::create(url, &error);
    if (!bookmark) {
        reportFailure("Failed to save bookmark: ", error);
        return;
    }
    // loadBookmarks() returns decoded bytes, so the existing entries have to be encoded again
    // before they can go back as JSON strings; the bytes 01 02 03, for example, become "AQID".
    QMap<QString, QString> stored;
    const QMap<QString, QByteArray> bookmarks = loadBookmarks();
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
        stored.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    stored.insert(url, QString::fromLatin1(bookmark->toBase64()));
    storeStringMap(Preferences::libraryBookmarks, stored);
}

// All or nothing: a single entry that is not valid Base64 makes the whole result empty.
QMap<QString, QByteArray> LibraryManager::loadBookmarks() const
{
    QMap<QString, QByteArray> bookmarks;
    const QMap<QString, QString> stored = loadStringMap(Preferences::libraryBookmarks);
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Without the abort option Qt skips invalid characters, and a damaged entry would pass as
        // a bookmark with the wrong bytes.
        const auto decoded = QByteArray::fromBase64Encoding(it.value().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        bookmarks.insert(it.key(), *decoded);
    }
    return bookmarks;
}

// Clears the module type along with the bookmark, as both are stored by library url. A url that is
// in neither map changes nothing in their contents.
void LibraryManager::removeBookmark(const QString& url)
{
    QMap<QString, QString> stored;
    const QMap<QString, QByteArray> bookmarks = loadBookmarks();
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
        if (it.key() != url)
            stored.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    storeStringMap(Preferences::libraryBookmarks, stored);

    QMap<QString, QString> types = loadModuleTypes();
    types.remove(url);
    storeStringMap(Preferences::libraryModuleTypes, types);
}

void LibraryManager::saveModuleType(const QString& url, const CollectionType& type)
{
    QMap<QString, QString> types = loadModuleTypes();
    // The type goes in as JSON text inside a string, because loadStringMap() accepts string
    // members only.
    types.insert(url, QString::fromUtf8(type.toJsonText()));
    storeStringMap(Preferences::libraryModuleTypes, types);
}

QMap<QString, QString> LibraryManager::loadModuleTypes() const
{
    return loadStringMap(Preferences::libraryModuleTypes);
}

// A stored list takes precedence, and the single master path counts only while there is none. With
// just "/A" as master path, adding "/B" stores a list of both, and from then on the list is what
// is read.
QSet<QString> LibraryManager::loadSampleLibraryPaths() const
{
    UserDefaults& defaults = UserDefaults::standard();
    if (const std::optional<QStringList> paths = defaults.stringArray(Preferences::sampleLibraryPaths))
        return QSet<QString>(paths->begin(), paths->end());
    if (const std::optional<QString> path = defaults.string(Preferences::masterLibraryPath))
        return {*path};
    return {};
}

void LibraryManager::addSampleLibraryPath(const QString& path)
{
    QSet<QString> paths = loadSampleLibraryPaths();
    paths.insert(path);
    // A QSet has no defined order, so the order of the stored list carries no meaning.
    UserDefaults::standard().setStringArray(Preferences::sampleLibraryPaths, paths.values());
}

void LibraryManager::removeSampleLibraryPath(const QString& path)
{
    QSet<QString> paths = loadSampleLibraryPaths();
    paths.remove(path);
    UserDefaults::standard().setStringArray(Preferences::sampleLibraryPaths, paths.values());
}

// The flag is flipped first and the stored set then follows its new value, so the two agree
// afterwards.
void LibraryManager::toggleIgnored(const SamplePtr& sample)
{
    if (!sample)
        return;
    sample->setIsIgnored(!sample->isIgnored());
    if (sample->isIgnored())
        addIgnoredPath(sample->url());
    else
        removeIgnoredPath(sample->url());
}

// Only sets flags and never clears one: a sample whose url is not stored keeps the flag it has.
void LibraryManager::applyIgnoredFlags(const QList<SamplePtr>& samples)
{
    const QSet<QString> ignored = loadIgnoredPaths();
    if (ignored.isEmpty())
        return;
    for (const SamplePtr& sample : samples)
        if (sample && ignored.contains(sample->url()))
            sample->setIsIgnored(true);
}

void LibraryManager::addIgnoredPath(const QString& url)
{
    QSet<QString> ignored = loadIgnoredPaths();
    ignored.insert(url);
    StoredJson::storeStringSet(Preferences::ignoredSamples, ignored);
}

void LibraryManager::removeIgnoredPath(const QString& url)
{
    QSet<QString> ignored = loadIgnoredPaths();
    ignored.remove(url);
    StoredJson::storeStringSet(Preferences::ignoredSamples, ignored);
}

QSet<QString> LibraryManager::loadIgnoredPaths() const
{
    return StoredJson::stringSet(Preferences::ignoredSamples).value_or(QSet<QString>());
}

// No colour means going back to the default, so the entry is removed rather than stored empty.
void LibraryManager::saveCustomColor(const std::optional<QString>& color, const SampleLibraryPtr& library)
{
    if (!library)
        return;
    QMap<QString, QString> colors = loadCustomColors();
    if (color)
        colors.insert(library->url(), *color);
    else
        colors.remove(library->url());
    storeStringMap(Preferences::libraryCustomColors, colors);
}

QMap<QString, QString> LibraryManager::loadCustomColors() const
{
    return loadStringMap(Preferences::libraryCustomColors);
}
