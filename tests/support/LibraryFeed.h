#pragma once

#include "model/library/LibraryChanges.h"
#include "model/library/SampleLibrary.h"

#include <QList>
#include <QSignalSpy>
#include <QVariant>

// What a library tells of one of its samples: the fields of each batch that names it, read once
// the changes made so far are delivered.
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

private:
    SampleLibrary& library_;
    QSignalSpy batches_;
};
