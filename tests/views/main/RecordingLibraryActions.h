/*
 * Stands in for the real library actions in tests: overrides turn their arguments into strings and
 * pass them to one private helper, which appends a line to a public list in the order of the
 * calls. The coroutines await nothing, and QCoro tasks start at once, so the line is already there
 * when the call returns. Nothing on disk or in a library changes.
 */
#pragma once

#include "views/common/LibraryActions.h"

#include <QFileInfo>
#include <QStringList>

// Library actions that only write down what they were asked, one line each, the library by its
// folder's name. They finish at once.
class RecordingLibraryActions : public LibraryActions {
public:
    // Grows with each call and is not emptied here; a test that wants only later calls clears it
    // itself.
    QStringList calls;

    // record returns nothing, so co_return runs it and then ends the task; it is also what makes
    // this function a coroutine.
    QCoro::Task<> addCollection(QString folderURL) override { co_return record("add collection", {folderURL}); }
    QCoro::Task<> addSampleLibrary(QString folderURL) override
    {
        co_return record("add sample library", {folderURL});
    }
    QCoro::Task<> importFiles(QList<QString> fileURLs, SampleLibraryPtr library,
                              std::optional<QString> destinationURL) override
    {
        // Files are joined with commas, and no destination is written as "root": two files for Kit
        // give "import /x/a.wav,/x/b.wav root Kit".
        co_return record("import", {fileURLs.join(u','), destinationURL.value_or("root"), name(library)});
    }
    QCoro::Task<> moveSamples(QList<SamplePtr> samples, QString destinationURL, SampleLibraryPtr library) override
    {
        QStringList names;
        for (const SamplePtr& sample : samples)
            names << sample->name();
        co_return record("move samples", {names.join(u','), destinationURL, name(library)});
    }
    QCoro::Task<> moveFolder(QString sourceURL, QString destinationURL, SampleLibraryPtr library) override
    {
        co_return record("move folder", {sourceURL, destinationURL, name(library)});
    }
    QCoro::Task<> renameItem(QString oldURL, QString newURL, SampleLibraryPtr library) override
    {
        co_return record("rename", {oldURL, newURL, name(library)});
    }
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name, SampleLibraryPtr library) override
    {
        // The parameter hides the helper of the same name, hence this->name.
        co_return record("create folder", {parentURL.value_or("root"), name, this->name(library)});
    }
    QCoro::Task<> rescanLibrary(SampleLibraryPtr library) override { co_return record("rescan", {name(library)}); }
    QCoro::Task<bool> trashItem(QString url, SampleLibraryPtr library) override
    {
        // Recorded on its own line because the task has a result to return, which is success
        // whatever the path.
        record("trash", {url, name(library)});
        co_return true;
    }
    QCoro::Task<> analyzeSample(SamplePtr sample, CollectionType type) override
    {
        co_return record("analyze", {sample->name(), type.displayName()});
    }
    QCoro::Task<> setCollectionType(SampleLibraryPtr library, CollectionType type) override
    {
        co_return record("set type", {name(library), type.displayName()});
    }
    void toggleIgnored(const SamplePtr& sample) override { record("toggle ignored", {sample->name()}); }
    void setAsSampleLibrary(const SampleLibraryPtr& library) override { record("set sample library", {name(library)}); }
    void unsetAsSampleLibrary(const SampleLibraryPtr& library) override
    {
        record("unset sample library", {name(library)});
    }
    void setCustomColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName) override
    {
        // Taking a colour away is written as "none".
        record("set color", {name(library), colorName.value_or("none")});
    }
    void removeLibrary(const SampleLibraryPtr& library) override { record("remove", {name(library)}); }

private:
    static QString name(const SampleLibraryPtr& library)
    {
        // A null library is allowed and gets a text of its own.
        return library ? QFileInfo(library->url()).fileName() : QStringLiteral("no library");
    }
    void record(const QString& action, const QStringList& arguments)
    {
        // For example "rename /x/a /x/b Kit": the action, then its arguments, all separated by
        // single spaces.
        calls << action + u' ' + arguments.join(u' ');
    }
};
