#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "platform/TemporaryCopies.h"
#include "views/common/drops/ItemProvider.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// What a drop comes to, read from its items in one pass: a library's folder to move, a library
// sample to move, or the files to import. Every drop target of the sidebar and the browser reads
// its drops here and only acts on the answer. A drop is outside input throughout.
namespace DropResolver {

// What a target looks for. The readings decide in this order, whatever the order of the items:
// a folder payload, a sample's path as text, a sample's own file, and last the import.
struct Rules {
    // The type a folder payload is read under; empty: none is looked for.
    QString folderType;
    // A payload whose "isFolder" is false is passed over.
    bool folderFlagRequired = false;
    // Where a dragged folder may come from.
    QList<SampleLibraryPtr> libraries;
    // The samples that a path as text or a dropped file may name.
    QList<SamplePtr> samples;
    bool textNamesSample = false;
    bool fileNamesSample = false;
    // Files that are samples of `samples` are not imported.
    bool skipSamples = false;
    // Dropped folders give the audio files inside them, files are kept by extension.
    bool walkFolders = false;
    // Items that conform to none of these are passed over; empty: none is.
    QStringList acceptedTypes;
};

struct Resolution {
    std::optional<QString> folder; // a library's folder, canonical; decides the drop
    SamplePtr sample;              // otherwise a sample the drop names
    QStringList files;             // otherwise the files to import, in the drop's order
};

// Reads each item once, one load at a time. Private copies of items that give no file of
// their own are held by `copies`, which the drop keeps until the import that reads them has
// returned. Items whose files are in the drop itself are read without a load, all at once off
// the main thread.
QCoro::Task<Resolution> resolve(QList<ItemProviderPtr> providers, Rules rules, TemporaryCopies* copies);

} // namespace DropResolver
