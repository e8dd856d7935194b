#include "library/manager/LibraryManager.h"

#include "library/editing/EditWork.h"

#include <QPointer>

namespace {

// The work's tasks outlive the window and may outlive the manager: a save the user asked for
// completes on its own sample either way.
QCoro::Task<> refreshIfPresent(QPointer<LibraryManager> manager, SamplePtr sample, SampleFileRefresher::Change change)
{
    if (!manager)
        co_return;
    QCoro::Task<> refreshing = manager->refreshSampleFile(std::move(sample), change);
    co_await refreshing;
}

} // namespace

std::unique_ptr<EditWork> LibraryManager::openEditWork(AudioPlayer* audioPlayer)
{
    QPointer<LibraryManager> self(this);
    AudioEditService editing;
    editing.setOnFileSaved([self](SamplePtr sample, SampleFileRefresher::Change change) {
        return refreshIfPresent(self, std::move(sample), change);
    });
    editing.setOnFilesAdded([self](SamplePtr sample, QStringList files) {
        if (self)
            self->addEditedFiles(sample, files);
    });
    return std::make_unique<EditWork>(audioPlayer, std::move(editing));
}

void LibraryManager::addEditedFiles(const SamplePtr& sample, const QStringList& files)
{
    // The new files lie beside the sample, so in its library; the rest of the folder is left as
    // the last scan found it.
    for (const SampleLibraryPtr& library : std::as_const(libraries_)) {
        if (sample->libraryURL() != library->url())
            continue;
        QCoro::Task<> adding = addImportedFiles(files, library);
        Q_UNUSED(adding); // a dropped task runs on to its end
        return;
    }
}
