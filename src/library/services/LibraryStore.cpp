/*
 * Keeps what the user has set for libraries and samples in the user defaults: bookmarks, types,
 * colours, sample library paths and ignored samples. Values kept per library are JSON objects of
 * strings keyed by the library's URL, and pass through loadStringMap and storeStringMap. The class
 * holds no copy of its own: a change loads the whole stored value, alters one entry and writes the
 * whole back. Two overlapping changes to one key would therefore lose the earlier write.
 */
#include "library/services/LibraryStore.h"

#include "platform/FailureReport.h"
#include "platform/Preferences.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/StoredJson.h"
#include "platform/UserDefaults.h"

#include <optional>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

LibraryStore::LibraryStore(Defaults defaults) : defaults_(std::move(defaults)) {}

namespace {

bool isString(const json& value) { return value.is_string(); }

// The type is tested first because get<std::string>() throws on any other kind. Decoding is
// strict: "QUJD" passes, while "QU*JD" is refused, where Qt's default decoding would skip the "*"
// and give bytes all the same.
bool isBookmark(const json& value)
{
    return value.is_string()
        && QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
                                          QByteArray::AbortOnBase64DecodingErrors);
}

} // namespace

// A stored object of strings; a member of another kind is damage, left out (the stored value
// is kept aside first).
QMap<QString, QString> LibraryStore::loadStringMap(const QString& key, const StoredJson::Accept& accept) const
{
    const std::optional<json> value = StoredJson::loadObject(defaults_(), key, Preferences::nameForUser(key), accept);
    if (!value)
        return {};
    QMap<QString, QString> map;
    // The unchecked get<std::string>() relies on `accept` refusing everything but strings, so a
    // new predicate passed in here must do that too.
    for (const auto& [name, member] : value->items())
        map.insert(QString::fromStdString(name), QString::fromStdString(member.get<std::string>()));
    return map;
}

// Replaces the whole object under the key: an entry missing from `map` is gone afterwards, so
// callers start from the loaded map.
void LibraryStore::storeStringMap(const QString& key, const QMap<QString, QString>& map)
{
    json object = json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    StoredJson::store(defaults_(), key, object);
}

void LibraryStore::saveBookmark(const QString& url)
{
    QString error;
    // Created before anything is loaded or written, so a failure leaves the stored bookmarks as
    // they were, an older one for this URL included.
    const std::optional<QByteArray> bookmark = SecurityScopedBookmark::create(url, &error);
    if (!bookmark) {
        reportUserFailure("Failed to save bookmark: ", error);
        return;
    }
    QMap<QString, QString> stored;
    const QMap<QString, QByteArray> bookmarks = loadBookmarks();
    // Loading decoded the bookmarks to bytes, so each is encoded again, as JSON strings hold text.
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
        stored.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    stored.insert(url, QString::fromLatin1(bookmark->toBase64()));
    storeStringMap(Preferences::libraryBookmarks, stored);
}

QMap<QString, QByteArray> LibraryStore::loadBookmarks() const
{
    QMap<QString, QByteArray> bookmarks;
    const QMap<QString, QString> stored = loadStringMap(Preferences::libraryBookmarks, isBookmark);
    // The lenient decoder is enough here, since isBookmark has already decoded each value
    // strictly.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        bookmarks.insert(it.key(), QByteArray::fromBase64(it.value().toLatin1()));
    return bookmarks;
}

void LibraryStore::removeBookmark(const QString& url)
{
    QMap<QString, QString> stored;
    const QMap<QString, QByteArray> bookmarks = loadBookmarks();
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it)
        if (it.key() != url)
            stored.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    storeStringMap(Preferences::libraryBookmarks, stored);

    // The type is stored under the same URL and goes with the bookmark.
    QMap<QString, QString> types = loadModuleTypes();
    types.remove(url);
    storeStringMap(Preferences::libraryModuleTypes, types);
}

void LibraryStore::saveModuleType(const QString& url, const CollectionType& type)
{
    QMap<QString, QString> types = loadModuleTypes();
    // The type's own JSON text becomes a string inside the outer object, which is why isString is
    // the check on loading.
    types.insert(url, QString::fromUtf8(type.toJsonText()));
    storeStringMap(Preferences::libraryModuleTypes, types);
}

QMap<QString, QString> LibraryStore::loadModuleTypes() const
{
    return loadStringMap(Preferences::libraryModuleTypes, isString);
}

QSet<QString> LibraryStore::loadSampleLibraryPaths() const
{
    UserDefaults& defaults = defaults_();
    if (const std::optional<QStringList> paths = defaults.stringArray(Preferences::sampleLibraryPaths))
        return QSet<QString>(paths->begin(), paths->end());
    // Read only while there is no list. With just "/A" stored here, adding "/B" writes a list of
    // both, and from then on the list decides.
    if (const std::optional<QString> path = defaults.string(Preferences::masterLibraryPath))
        return {*path};
    return {};
}

void LibraryStore::addSampleLibraryPath(const QString& path)
{
    QSet<QString> paths = loadSampleLibraryPaths();
    paths.insert(path);
    defaults_().setStringArray(Preferences::sampleLibraryPaths, paths.values());
}

void LibraryStore::removeSampleLibraryPath(const QString& path)
{
    QSet<QString> paths = loadSampleLibraryPaths();
    paths.remove(path);
    // Written even when nothing is left, as the single older path is not touched here.
    defaults_().setStringArray(Preferences::sampleLibraryPaths, paths.values());
}

void LibraryStore::toggleIgnored(const SamplePtr& sample)
{
    if (!sample)
        return;
    // Flipped first: the branch below stores the new state.
    sample->setIsIgnored(!sample->isIgnored());
    if (sample->isIgnored())
        addIgnoredPath(sample->url());
    else
        removeIgnoredPath(sample->url());
}

void LibraryStore::applyIgnoredFlags(const QList<SamplePtr>& samples) const
{
    // Loaded once for the whole batch. Flags are only ever set here, so a sample already marked
    // ignored stays so even if its URL is not in the set.
    const QSet<QString> ignored = loadIgnoredPaths();
    if (ignored.isEmpty())
        return;
    for (const SamplePtr& sample : samples)
        if (sample && ignored.contains(sample->url()))
            sample->setIsIgnored(true);
}

void LibraryStore::addIgnoredPath(const QString& url)
{
    QSet<QString> ignored = loadIgnoredPaths();
    ignored.insert(url);
    StoredJson::storeStringSet(defaults_(), Preferences::ignoredSamples, ignored);
}

void LibraryStore::removeIgnoredPath(const QString& url)
{
    QSet<QString> ignored = loadIgnoredPaths();
    ignored.remove(url);
    StoredJson::storeStringSet(defaults_(), Preferences::ignoredSamples, ignored);
}

QSet<QString> LibraryStore::loadIgnoredPaths() const
{
    const std::optional<json> stored = StoredJson::loadArray(defaults_(), Preferences::ignoredSamples,
                                                             Preferences::nameForUser(Preferences::ignoredSamples),
                                                             isString);
    QSet<QString> ignored;
    if (stored)
        for (const json& path : *stored)
            ignored.insert(QString::fromStdString(path.get<std::string>()));
    return ignored;
}

void LibraryStore::saveCustomColor(const std::optional<QString>& color, const SampleLibraryPtr& library)
{
    if (!library)
        return;
    QMap<QString, QString> colors = loadCustomColors();
    // No colour removes the entry, whereas an empty string would be stored as one.
    if (color)
        colors.insert(library->url(), *color);
    else
        colors.remove(library->url());
    storeStringMap(Preferences::libraryCustomColors, colors);
}

QMap<QString, QString> LibraryStore::loadCustomColors() const
{
    return loadStringMap(Preferences::libraryCustomColors, isString);
}
