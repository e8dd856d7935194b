#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "platform/StoredJson.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;

// The library list as the settings keep it: bookmarks, collection types, which folders are
// sample libraries, ignored samples and colours, each keyed by path. Each change loads the
// value, edits it and writes it back whole; an absent value reads as empty, a damaged one as
// what can be read of it (the damaged value is kept aside first).
// Main thread.
class LibraryStore {
public:
    // Asked at each access, not kept: the process's defaults can be pointed at another file.
    using Defaults = std::function<UserDefaults&()>;
    explicit LibraryStore(Defaults defaults);

    void saveBookmark(const QString& url);
    QMap<QString, QByteArray> loadBookmarks() const;
    // Also forgets the stored collection type of the same path.
    void removeBookmark(const QString& url);
    void saveModuleType(const QString& url, const CollectionType& type);
    // Path to the stored text: a CollectionType's JSON, or (older values) a module's raw value.
    QMap<QString, QString> loadModuleTypes() const;
    // "SampleLibraryPaths" once it exists, even empty; before that the older single path.
    QSet<QString> loadSampleLibraryPaths() const;
    void addSampleLibraryPath(const QString& path);
    void removeSampleLibraryPath(const QString& path);
    void toggleIgnored(const SamplePtr& sample);
    // Sets the flag of the samples whose paths are stored as ignored; never clears one.
    void applyIgnoredFlags(const QList<SamplePtr>& samples) const;
    void addIgnoredPath(const QString& url);
    void removeIgnoredPath(const QString& url);
    QSet<QString> loadIgnoredPaths() const;
    // Only stores; setting the library's customColorOverride is the caller's job.
    void saveCustomColor(const std::optional<QString>& color, const SampleLibraryPtr& library);
    QMap<QString, QString> loadCustomColors() const;

private:
    QMap<QString, QString> loadStringMap(const QString& key, const StoredJson::Accept& accept) const;
    void storeStringMap(const QString& key, const QMap<QString, QString>& map);

    Defaults defaults_;
};
