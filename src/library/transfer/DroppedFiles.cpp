/*
 * Turns dropped paths into a flat list of audio files. The coroutine hands the whole walk to a
 * pool thread and resumes with its result; folders are expanded there breadth first, and loose
 * files pass the same extension test as those found inside.
 */
#include "library/transfer/DroppedFiles.h"

#include "model/library/Sample.h"
#include "platform/BackgroundPool.h"
#include "platform/FailureReport.h"
#include "platform/FolderListing.h"
#include "platform/PathNames.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace DroppedFiles {

QCoro::Task<QStringList> audioFilesAmong(QStringList paths)
{
    QFuture<QStringList> walking = QtConcurrent::run(&BackgroundPools::folderListings(), [paths] {
        QStringList files;
        for (const QString& path : paths) {
            // isDir() follows links, so a dropped link to a folder is walked, unlike links met
            // inside one.
            if (QFileInfo(path).isDir())
                files << audioFilesIn(path);
            else if (hasAudioExtension(path))
                files << path;
        }
        return files;
    });
    const QStringList files = co_await walking;
    co_return files;
}

bool hasAudioExtension(const QString& path)
{
    // Only the text after the last dot counts: "Kick.01.WAV" is looked up as "wav".
    return Sample::audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

QStringList audioFilesIn(const QString& folder)
{
    // Hidden entries are neither listed nor entered, links not followed.
    QStringList files;
    QStringList folders{folder};
    while (!folders.isEmpty()) {
        // Taken out by value, since the callback appends subfolders to this same list while the
        // path is in use.
        const QString current = folders.takeFirst();
        FolderListing::forEach(current, [&](const FolderEntry& entry) {
            const FolderEntry::Kind kind = entry.kind();
            if (entry.isHidden() || (kind != FolderEntry::Kind::file && kind != FolderEntry::Kind::folder))
                return true;
            const QString path = current + u'/' + entry.fileName();
            // Tested before the kind, so a folder with such a name is reported and not entered.
            if (!PathNames::isSpellable(entry.name())) {
                reportUnspellable(path);
            } else if (kind == FolderEntry::Kind::folder) {
                folders << path;
            } else if (hasAudioExtension(path)) {
                files << path;
            }
            return true;
        });
    }
    return files;
}

void reportUnspellable(const QString& spelt)
{
    reportUserFailure("Failed to import file: ",
                  QStringLiteral("The name of \"%1\" is not valid UTF-8; rename the file to import it").arg(spelt));
}

} // namespace DroppedFiles
