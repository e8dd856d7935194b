/*
 * Runs metadata reads and writes through onMetadataStore() and brings the results back to the
 * samples. A write stores first, then gives the sample the record that modifyMetadata() returned,
 * and posts the change notice last, so that views reading the samples on that notice find the new
 * values.
 */
#include "library/editing/MetadataEdits.h"

#include "library/editing/MetadataStoreExecutor.h"
#include "model/metadata/MetadataStore.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>

#include <qcoro/qcorofuture.h>

namespace {

// Each write is awaited before the next begins, so the samples change one by one. The notice is
// left to the caller, which posts it once for the whole list.
QCoro::Task<> changeEach(MetadataStore* store, QList<SamplePtr> samples,
                         std::function<void(SampleMetadata&)> change)
{
    for (const SamplePtr& sample : std::as_const(samples)) {
        QFuture<SampleMetadata> writing =
            onMetadataStore([store, path = sample->url(), change] { return store->modifyMetadata(path, change); });
        sample->setMetadata(co_await writing);
    }
}

} // namespace

namespace MetadataEdits {

QCoro::Task<Loaded> load(MetadataStore* store, QString path)
{
    QFuture<Loaded> reading = onMetadataStore([store, path] { return Loaded{store->metadata(path), store->allTags()}; });
    co_return co_await reading;
}

QCoro::Task<QList<QString>> allTags(MetadataStore* store)
{
    QFuture<QList<QString>> reading = onMetadataStore([store] { return store->allTags(); });
    co_return co_await reading;
}

QCoro::Task<QList<QString>> save(MetadataStore* store, SamplePtr sample, QString path,
                                 std::function<void(SampleMetadata&)> change)
{
    using Saved = std::pair<SampleMetadata, QList<QString>>;
    // Write and tag list share one job, so no other job of the store comes between them.
    QFuture<Saved> writing = onMetadataStore([store, path, change] {
        SampleMetadata stored = store->modifyMetadata(path, change);
        return Saved(std::move(stored), store->allTags());
    });
    Saved saved = co_await writing;
    sample->setMetadata(saved.first);
    NotificationCenter::shared().postMetadataDidChange();
    co_return std::move(saved.second);
}

QCoro::Task<QList<QString>> addTag(MetadataStore* store, QList<SamplePtr> samples, QString tag)
{
    QCoro::Task<> adding = changeEach(store, std::move(samples), [tag](SampleMetadata& record) { record.addTag(tag); });
    co_await adding;
    QCoro::Task<QList<QString>> reading = allTags(store);
    QList<QString> tags = co_await reading;
    NotificationCenter::shared().postMetadataDidChange();
    co_return tags;
}

QCoro::Task<> removeTag(MetadataStore* store, QList<SamplePtr> samples, QString tag)
{
    // removeAll() matches exactly, hence the lowering: a request for "Kick" removes "kick". The
    // modified date moves even on a record without the tag.
    QCoro::Task<> removing = changeEach(store, std::move(samples), [removed = tag.toLower()](SampleMetadata& record) {
        record.tags.removeAll(removed);
        record.modifiedDate = QDateTime::currentDateTimeUtc();
    });
    co_await removing;
    NotificationCenter::shared().postMetadataDidChange();
}

} // namespace MetadataEdits
