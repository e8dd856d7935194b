#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/drops/ItemProvider.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What drops on the browser mean. Three places in the tree take drops: a folder's row, the
// rows inside an open folder (its content) and a sample's row; the rest of the list takes
// outside files for the shown folder. Each drop is read in a task of its own and reaches at
// most one callback, once, which it awaits; temporary copies made for it are removed after.
namespace BrowserDrops {

enum class Target { folderRow, folderContent, sampleRow };

struct Context {
    QList<SamplePtr> allSamples;        // the library's samples: dropped items are matched against them
    QList<SampleLibraryPtr> libraries;  // where a dragged folder may come from
    std::function<QCoro::Task<>(QList<SamplePtr> samples, QString destinationURL)> onMoveToFolder;
    std::function<QCoro::Task<>(QString sourceURL, QString destinationURL)> onMoveFolderToFolder;
    std::function<QCoro::Task<>(QList<QString> fileURLs, QString destinationURL)> onImportToFolder;
};

// The types the tree's targets take, and the list's own target; `offered` as offeredTypes() gives.
const QStringList& treeTypes();
bool acceptsTreeDrop(const QStringList& offered);
bool acceptsRootDrop(const QStringList& offered);

// A drop on a target whose destination is `destinationURL`. A sample drag under way (read
// now, before this returns) moves its samples into a folder; the sample row ignores it.
void performDrop(Target target, Context context, QList<ItemProviderPtr> providers, QString destinationURL);

// The readings of the dragged items, in order: a folder payload, a sample's path as text, a
// library sample's file, and last the import of everything else.
QCoro::Task<> handleDropOnFolder(Target target, Context context, QList<ItemProviderPtr> providers,
                                 QString destinationURL);
QCoro::Task<> handleDropOnSampleRow(Context context, QList<ItemProviderPtr> providers, QString destinationURL);

// Outside files dropped on the list: each dropped folder replaced by the audio files inside
// it, files that are already samples of the library left out, one import for them all.
QCoro::Task<> importDroppedProviders(
    QList<ItemProviderPtr> providers, QList<SamplePtr> allSamples, std::optional<QString> destinationURL,
    std::function<QCoro::Task<>(QList<QString> fileURLs, std::optional<QString> destinationURL)> onImportFiles);

} // namespace BrowserDrops
