#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/FolderChooser.h"
#include "views/common/LibraryActions.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

// What the window's screens ask of the library, handed on to its library actions: the folder
// choosers, the sidebar's moves and imports, and the browser's requests, which act on the
// selected library at the moment of the call (none: nothing). Main thread only.
class LibraryRequests {
public:
    LibraryRequests(LibraryManager& libraryManager, std::shared_ptr<LibraryActions> actions);

    LibraryActions& actions() const { return *actions_; }
    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }

    // Choose a folder, then add it as a collection / as the sample library. A cancel changes
    // nothing.
    void showAddCollectionPanel();
    void showSampleLibraryPanel();

    // The sidebar's: each starts a task and returns, but the import, which its drop awaits
    // before it removes its temporary copies.
    void moveSamplesToFolder(const QList<SamplePtr>& samples, const QString& destinationURL,
                             const SampleLibraryPtr& library);
    void moveFolderToFolder(const QString& sourceURL, const QString& destinationURL, const SampleLibraryPtr& library);
    QCoro::Task<> importToFolder(QList<QString> fileURLs, QString destinationURL, SampleLibraryPtr library);

    // The browser's, on the selected library.
    void rescanLibrary();
    QCoro::Task<> renameFile(QString oldURL, QString newURL);
    // False when nothing went to the Trash.
    QCoro::Task<bool> trashItem(QString url);
    void toggleIgnore(const SamplePtr& sample);
    QCoro::Task<> importFiles(QList<QString> fileURLs, std::optional<QString> destinationURL);
    QCoro::Task<> moveFiles(QList<SamplePtr> samples, QString destinationURL);
    QCoro::Task<> moveFolder(QString sourceURL, QString destinationURL);
    QCoro::Task<> createFolder(std::optional<QString> parentURL, QString name);

private:
    // Runs `operation` as a task of its own on the main thread after the caller has returned;
    // nobody waits for it.
    void startTask(std::function<QCoro::Task<>(LibraryActions&)> operation);

    LibraryManager& libraryManager_;
    std::shared_ptr<LibraryActions> actions_;
    FolderChooser folderChooser_;
};
