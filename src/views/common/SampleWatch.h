#pragma once

#include "model/library/LibraryChanges.h"
#include "model/library/SampleLibrary.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUuid>

#include <functional>

class QObject;

// Follows one or a few samples of a library through its feed, for a view that shows them: it
// hears only the fields the view shows, and also when a followed sample's file leaves the
// library. Samples are records without signals of their own.
class SampleWatch {
public:
    using Fields = LibraryChanges::Fields;

    // What one batch, or one new list, did to the followed samples.
    struct Heard {
        QList<QUuid> changed; // a watched field of these changed (a move in place is location)
        Fields fields;        // the watched fields that changed, of any of them
        QList<QUuid> removed; // no longer listed at their path: they are followed no more
    };

    SampleWatch() = default;
    SampleWatch(const SampleWatch&) = delete;
    SampleWatch& operator=(const SampleWatch&) = delete;
    ~SampleWatch() { clear(); }

    // Drops what was followed and follows `samples` of `library`: `heard` runs in `context`
    // when a batch touches one of them in `fields`, or when one of them leaves the list.
    void watch(const SampleLibraryPtr& library, const QList<SamplePtr>& samples, Fields fields, QObject* context,
               const std::function<void(const Heard&)>& heard);
    void clear();

    const QList<SamplePtr>& samples() const { return samples_; }

private:
    void batchArrived(const LibraryChanges& changes);
    void listReplaced(SampleLibrary& library);
    void tell(const Heard& heard) const;

    // The place of a followed sample in samples_, or -1.
    qsizetype placeOf(const QUuid& id, qsizetype batchSize);

    QList<SamplePtr> samples_;
    QList<QString> paths_; // each sample's path when last told
    // Made once a batch would compare too many ids (many samples followed, many changed), kept
    // while samples_ stays as it is.
    QHash<QUuid, qsizetype> placeByID_;
    Fields fields_;
    std::function<void(const Heard&)> heard_;
    QList<QMetaObject::Connection> connections_;
};
