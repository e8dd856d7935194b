#pragma once

#include "model/library/LibraryChanges.h"
#include "model/library/SampleLibrary.h"

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

// What a library tells of one of its samples, or of its tree's nodes, read once the changes made
// so far are delivered. Each call reads the batches since the last one.
class LibraryFeed {
public:
    explicit LibraryFeed(SampleLibrary& library) : library_(library), batches_(&library, &SampleLibrary::changed) {}

    // One entry for each batch since the last call that told of `sample`.
    QList<LibraryChanges::Fields> told(const Sample& sample)
    {
        library_.flushChanges();
        QList<LibraryChanges::Fields> fields;
        for (const QList<QVariant>& batch : std::as_const(batches_))
            for (const LibraryChanges::SampleChange& change : batch.at(0).value<LibraryChanges>().samples)
                if (change.id == sample.id())
                    fields.append(change.fields);
        batches_.clear();
        return fields;
    }

    // The ids of the nodes each batch since the last call told of, batch by batch.
    QList<QStringList> toldNodes()
    {
        library_.flushChanges();
        QList<QStringList> told;
        for (const QList<QVariant>& batch : std::as_const(batches_)) {
            QStringList ids;
            for (const LibraryChanges::NodeChange& node : batch.at(0).value<LibraryChanges>().nodes)
                ids << node.id;
            told << ids;
        }
        batches_.clear();
        return told;
    }

private:
    SampleLibrary& library_;
    QSignalSpy batches_;
};
