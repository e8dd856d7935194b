/*
 * Adds libraries to the manager's list, removes them, marks them as sample libraries and rebuilds
 * the list from the store. An added folder gets a bookmark first, then becomes a SampleLibrary at
 * the location that bookmark resolves to, enters the list and is scanned. Adding waits for its
 * scan, while restoring and marking only queue theirs, so their own changes are complete before a
 * queued scan starts. The store keeps bookmarks, types, sample library paths and colors apart, and
 * restoring joins them by path.
 */
#include "library/manager/LibraryManager.h"

#include "library/services/AnalysisScheduler.h"
#include "platform/FailureReport.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UsageReports.h"

#include <QMetaObject>
#include <QPointer>

namespace {

// Takes the list by value and changes that copy, so `libraries_` itself is replaced only through
// setLibraries.
QList<SampleLibraryPtr> withAppended(QList<SampleLibraryPtr> libraries, const SampleLibraryPtr& library)
{
    libraries.append(library);
    return libraries;
}

// Compares the text exactly, so a trailing slash makes a different location. Null means that no
// library has this url.
SampleLibraryPtr libraryAt(const QList<SampleLibraryPtr>& libraries, const QString& url)
{
    for (const SampleLibraryPtr& library : libraries)
        if (library->url() == url)
            return library;
    return nullptr;
}

// A scan of its own on the main thread, after the caller has returned; nobody waits for it.
void startScan(LibraryManager* manager, const SampleLibraryPtr& library, bool detectType)
{
    // With the manager as context, Qt drops the queued call if the manager is destroyed first, so
    // the captured pointer is not used after that.
    QMetaObject::invokeMethod(
        manager,
        [manager, library, detectType] {
            QCoro::Task<> scan = manager->scanLibrary(library, detectType);
            Q_UNUSED(scan); // a dropped task runs on to its end
        },
        Qt::QueuedConnection);
}

// The location to use for a folder the user just added: what its stored bookmark resolves to,
// or the chosen one when there is no usable bookmark.
QString accessLocation(LibraryManager& manager, const QString& url)
{
    // Saved before loading, so that the map read next can already hold this folder's bookmark,
    // under the url as the user chose it.
    manager.store().saveBookmark(url);
    const QMap<QString, QByteArray> bookmarks = manager.store().loadBookmarks();
    const auto stored = bookmarks.constFind(url);
    if (stored == bookmarks.constEnd())
        return url;
    const auto resolved = SecurityScopedBookmark::resolve(*stored);
    if (!resolved || resolved->isStale)
        return url;
    return resolved->location;
}

} // namespace

QCoro::Task<> LibraryManager::addCollection(QString url, std::optional<CollectionType> collectionType)
{
    if (libraryAt(libraries_, url))
        co_return;
    // The first folder added becomes a sample library, whatever `collectionType` says; the type
    // counts only once the list has an entry.
    if (libraries_.isEmpty()) {
        QCoro::Task<> add = addSampleLibrary(url);
        co_await add;
        co_return;
    }

    const QString location = accessLocation(*this, url);
    const SampleLibraryPtr library = SampleLibrary::create(
        location, std::nullopt, collectionType.value_or(CollectionType(BuiltInModule::generic)));
    setLibraries(withAppended(libraries_, library));
    // A collection takes the selection only when there is none, whereas addSampleLibrary always
    // selects what it adds.
    if (!selectedLibrary_)
        setSelectedLibrary(library);
    UsageReports::shared().send(QStringLiteral("collectionAdded"),
                                {{QStringLiteral("collectionType"), library->collectionType().displayName()}});

    // The type is detected only when the caller named none; until then the library stands as
    // generic.
    QCoro::Task<> scan = scanLibrary(library, !collectionType.has_value());
    co_await scan;
}

QCoro::Task<> LibraryManager::addSampleLibrary(QString url)
{
    // A folder already in the list is not added a second time; the existing library is marked
    // instead.
    if (const SampleLibraryPtr existing = libraryAt(libraries_, url)) {
        setAsSampleLibrary(existing);
        co_return;
    }

    const QString location = accessLocation(*this, url);
    const SampleLibraryPtr library = SampleLibrary::create(location, std::nullopt, BuiltInModule::generic);
    // Set before the library enters the list, so whoever reacts to the new list already sees it
    // marked.
    library->setIsMasterLibrary(true);
    setLibraries(withAppended(libraries_, library));
    setSelectedLibrary(library);
    store_->addSampleLibraryPath(library->url());
    UsageReports::shared().send(QStringLiteral("libraryAdded"),
                                {{QStringLiteral("type"), QStringLiteral("sampleLibrary")}});

    // A sample library stays generic, so its scan does not look for a type; restoreLibraries keeps
    // to the same rule.
    QCoro::Task<> scan = scanLibrary(library, false);
    co_await scan;
}

void LibraryManager::removeLibrary(const SampleLibraryPtr& library)
{
    if (!library)
        return;
    QList<SampleLibraryPtr> remaining;
    for (const SampleLibraryPtr& other : libraries_)
        if (other->id() != library->id())
            remaining.append(other);
    setLibraries(remaining);
    scheduler_->forgetLibrary(library);
    // restoreLibraries makes its libraries from the bookmarks, so one left behind would bring the
    // library back.
    store_->removeBookmark(library->url());
    // Runs after setLibraries, so the first entry is one of those that remain. Removing the last
    // library clears the selection.
    if (selectedLibrary_ && selectedLibrary_->id() == library->id())
        setSelectedLibrary(libraries_.isEmpty() ? nullptr : libraries_.first());
}

void LibraryManager::setAsSampleLibrary(const SampleLibraryPtr& library)
{
    if (!library)
        return;
    library->setIsMasterLibrary(true);
    library->setCollectionType(BuiltInModule::generic);
    // The earlier result was reached under the type the library had before, so it is cleared along
    // with that type.
    library->setStructureValidation(std::nullopt);
    // Only queued here, so the path below is stored before the scan begins.
    startScan(this, library, false);
    store_->addSampleLibraryPath(library->url());
}

void LibraryManager::unsetAsSampleLibrary(const SampleLibraryPtr& library)
{
    if (!library)
        return;
    // The library stays in the list with its present type; only the mark and its stored path go.
    library->setIsMasterLibrary(false);
    store_->removeSampleLibraryPath(library->url());
}

void LibraryManager::restoreLibraries()
{
    const QMap<QString, QByteArray> bookmarks = store_->loadBookmarks();
    const QMap<QString, QString> types = store_->loadModuleTypes();
    const QSet<QString> sampleLibraryPaths = store_->loadSampleLibraryPaths();
    const QMap<QString, QString> colors = store_->loadCustomColors();

    // A QMap runs in key order, so the libraries are appended sorted by the path their bookmark is
    // stored under.
    for (auto it = bookmarks.begin(); it != bookmarks.end(); ++it) {
        const QString& path = it.key();
        QString error;
        const auto resolved = SecurityScopedBookmark::resolve(it.value(), &error);
        // One bookmark that does not resolve costs only its own library, and the loop goes on with
        // the next.
        if (!resolved) {
            reportUserFailure("Failed to resolve bookmark: ", error);
            continue;
        }
        if (resolved->isStale)
            continue;

        // The stored type may be JSON text or the plain raw value of a built-in module, tried in
        // that order. With no entry, or one that neither reads, the library is generic.
        CollectionType type = BuiltInModule::generic;
        if (const auto stored = types.constFind(path); stored != types.constEnd()) {
            if (const auto decoded = CollectionType::fromJsonText(stored->toUtf8()))
                type = *decoded;
            else if (const auto module = BuiltInModule::fromRawValue(*stored))
                type = *module;
        }

        const SampleLibraryPtr library = SampleLibrary::create(resolved->location, std::nullopt, type);
        // Looked up by the stored path, not by the resolved location, which can differ from it;
        // the types above and the colors below use the same key.
        if (sampleLibraryPaths.contains(path))
            library->setIsMasterLibrary(true);
        if (const auto color = colors.constFind(path); color != colors.constEnd())
            library->setCustomColorOverride(*color);
        setLibraries(withAppended(libraries_, library));

        // Generic also stands for "no type stored", so such a library is detected again on each
        // restore unless it is a sample library.
        const bool detectType = type == CollectionType(BuiltInModule::generic) && !library->isMasterLibrary();
        startScan(this, library, detectType);
    }

    // The first sample library wins, otherwise the first library in the list. With an empty list
    // the selection is set to null.
    SampleLibraryPtr selection;
    for (const SampleLibraryPtr& library : libraries_)
        if (library->isMasterLibrary()) {
            selection = library;
            break;
        }
    if (!selection && !libraries_.isEmpty())
        selection = libraries_.first();
    setSelectedLibrary(selection);
}
