#include "views/main/actions/LibraryRequests.h"

#include "library/manager/LibraryManager.h"

LibraryRequests::LibraryRequests(LibraryManager& libraryManager, std::shared_ptr<LibraryActions> actions)
    : libraryManager_(libraryManager), actions_(std::move(actions))
{
}

void LibraryRequests::startTask(std::function<QCoro::Task<>(LibraryActions&)> operation)
{
    // Queued on the manager, which outlives every window, holding the actions: the task may
    // outlive this window.
    QMetaObject::invokeMethod(
        &libraryManager_,
        [actions = actions_, operation = std::move(operation)] {
            QCoro::Task<> task = operation(*actions);
            Q_UNUSED(task); // a dropped task runs on to its end
        },
        Qt::QueuedConnection);
}

// --- folder choosers ---------------------------------------------------------------------------------

void LibraryRequests::showAddCollectionPanel()
{
    if (!folderChooser_)
        return;
    const std::optional<QString> folder = folderChooser_(QStringLiteral("Select a folder containing audio samples"),
                                                         QStringLiteral("Add Library"));
    if (folder)
        startTask([url = *folder](LibraryActions& actions) { return actions.addCollection(url); });
}

void LibraryRequests::showSampleLibraryPanel()
{
    if (!folderChooser_)
        return;
    const std::optional<QString> folder =
        folderChooser_(QStringLiteral("Select your master sample folder"), QStringLiteral("Set Sample Library"));
    if (folder)
        startTask([url = *folder](LibraryActions& actions) { return actions.addSampleLibrary(url); });
}

// --- the sidebar's -----------------------------------------------------------------------------------

void LibraryRequests::moveSamplesToFolder(const QList<SamplePtr>& samples, const QString& destinationURL,
                                          const SampleLibraryPtr& library)
{
    startTask([samples, destinationURL, library](LibraryActions& actions) {
        return actions.moveSamples(samples, destinationURL, library);
    });
}

void LibraryRequests::moveFolderToFolder(const QString& sourceURL, const QString& destinationURL,
                                         const SampleLibraryPtr& library)
{
    startTask([sourceURL, destinationURL, library](LibraryActions& actions) {
        return actions.moveFolder(sourceURL, destinationURL, library);
    });
}

QCoro::Task<> LibraryRequests::importToFolder(QList<QString> fileURLs, QString destinationURL,
                                              SampleLibraryPtr library)
{
    return actions_->importFiles(std::move(fileURLs), std::move(library), std::move(destinationURL));
}

// --- the browser's -----------------------------------------------------------------------------------

void LibraryRequests::rescanLibrary()
{
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary())
        startTask([library](LibraryActions& actions) { return actions.rescanLibrary(library); });
}

QCoro::Task<> LibraryRequests::renameFile(QString oldURL, QString newURL)
{
    // The window follows the renamed file as it does after an undo, from the manager's notice.
    std::shared_ptr<LibraryActions> actions = actions_;
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> running = actions->renameItem(std::move(oldURL), std::move(newURL), std::move(library));
        co_await running;
    }
}

QCoro::Task<bool> LibraryRequests::trashItem(QString url)
{
    std::shared_ptr<LibraryActions> actions = actions_;
    // Without a library the actions report the failure.
    QCoro::Task<bool> trashing = actions->trashItem(std::move(url), libraryManager_.selectedLibrary());
    co_return co_await trashing;
}

void LibraryRequests::toggleIgnore(const SamplePtr& sample)
{
    actions_->toggleIgnored(sample);
}

QCoro::Task<> LibraryRequests::importFiles(QList<QString> fileURLs, std::optional<QString> destinationURL)
{
    std::shared_ptr<LibraryActions> actions = actions_;
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> running = actions->importFiles(std::move(fileURLs), std::move(library), std::move(destinationURL));
        co_await running;
    }
}

QCoro::Task<> LibraryRequests::moveFiles(QList<SamplePtr> samples, QString destinationURL)
{
    std::shared_ptr<LibraryActions> actions = actions_;
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> running = actions->moveSamples(std::move(samples), std::move(destinationURL), std::move(library));
        co_await running;
    }
}

QCoro::Task<> LibraryRequests::moveFolder(QString sourceURL, QString destinationURL)
{
    std::shared_ptr<LibraryActions> actions = actions_;
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> running = actions->moveFolder(std::move(sourceURL), std::move(destinationURL), std::move(library));
        co_await running;
    }
}

QCoro::Task<> LibraryRequests::createFolder(std::optional<QString> parentURL, QString name)
{
    std::shared_ptr<LibraryActions> actions = actions_;
    if (SampleLibraryPtr library = libraryManager_.selectedLibrary()) {
        QCoro::Task<> running = actions->createFolder(std::move(parentURL), std::move(name), std::move(library));
        co_await running;
    }
}
