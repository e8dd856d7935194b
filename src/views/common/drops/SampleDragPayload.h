#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class QDrag;
class QMimeData;

// What a drag of samples carries and shows, and how it is run.
namespace SampleDragPayload {

// {"sampleIDs":[…]} with upper-case hyphenated identifiers.
QByteArray sampleIDsJson(const QList<QUuid>& ids);
// One item: the first sample's file URL (when there is one), every path joined by "\n" as
// text, and the identifiers as JSON.
std::unique_ptr<QMimeData> mimeData(const QList<QUuid>& ids, const QList<QString>& paths);
// A dark rounded label: the sample's name for one sample, else "<count> samples".
QPixmap dragImage(const QList<QUuid>& ids, const QList<QString>& names);

// Runs a drag to its end. Only copying is offered: the operation cannot differ between the
// application and other programs, and a move would let a file browser take files out of a
// library. Tests replace the runner (the offscreen platform ends every drag at once).
using Runner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions offered)>;
Qt::DropAction run(QDrag& drag);
void setRunner(Runner runner); // empty: the real one

// Runs a drag of the samples from `source` with the image under the pointer at `hotSpot`.
// The caller fills the drag state when the drag begins; it is empty when this returns.
void runSampleDrag(QObject* source, const QList<QUuid>& ids, const QList<QString>& paths, const QPixmap& image,
                   const QPoint& hotSpot);

} // namespace SampleDragPayload
