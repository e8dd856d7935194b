#pragma once

#include "model/library/SampleLibrary.h"
#include "platform/TemporaryCopies.h"
#include "views/common/drops/ItemProvider.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// What the drop targets of the sidebar and the browser share in reading a drop: where a
// dragged item's file is, whether a folder payload names a folder that may be moved, and the
// audio files inside a dropped folder. A drop is outside input throughout.
namespace DroppedItems {

// The local path of the item's file: the file it names, else a private copy of the first of
// its representations that gives one (held by `copies`, which the drop keeps until the import
// that reads them has returned). None when nothing gives a file.
QCoro::Task<std::optional<QString>> resolveFileURL(ItemProviderPtr provider, TemporaryCopies* copies);

// The local paths of the dropped items, in their order: each item's file as resolveFileURL
// gives it; an item that gives none is left out.
QCoro::Task<QStringList> resolveFiles(QList<ItemProviderPtr> providers, TemporaryCopies* copies);

// The paths as an import of audio takes them: each folder replaced by the audio files inside
// it (see audioFilesIn), other files kept by extension. Read off the main thread, which a walk
// of a large folder would hold.
QCoro::Task<QStringList> audioFilesAmong(QStringList paths);

// The folder a folder payload may move: its path must be absolute, canonical, an existing
// folder and strictly inside the root of one of the libraries (a library root itself, a path
// through a link or "..", or anything outside is refused). None when the data does not decode
// or the path fails.
std::optional<QString> folderToMove(const QByteArray& payload, const QList<SampleLibraryPtr>& libraries);

// Whether `destination` is `folder` itself or lies inside it, by whole path components.
bool isSameOrInside(const QString& destination, const QString& folder);

// Whether the file is of a kind a library lists as a sample.
bool hasAudioExtension(const QString& path);
// Every audio file anywhere inside the folder, hidden files and folders left out and no link
// followed, in the walk's order.
QStringList audioFilesIn(const QString& folder);

} // namespace DroppedItems
