#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The audio files that dropped paths bring to an import. Listing a dropped folder is file work
// that may meet tens of thousands of entries: it runs off the main thread.
namespace DroppedFiles {

// The paths as an import of audio takes them: each folder replaced by the audio files inside
// it (see audioFilesIn), other files kept by extension, in the order given.
QCoro::Task<QStringList> audioFilesAmong(QStringList paths);

// Whether the file is of a kind a library lists as a sample.
bool hasAudioExtension(const QString& path);
// Every audio file anywhere inside the folder, hidden files and folders left out and no link
// followed, in the walk's order.
QStringList audioFilesIn(const QString& folder);

// The path spelt for a name that is not valid UTF-8 is another name, maybe that of a file beside
// it: such a file is not taken, and the user is told with this.
void reportUnspellable(const QString& spelt);

} // namespace DroppedFiles
