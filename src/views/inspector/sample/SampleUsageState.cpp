/*
 * Finds the file a sample was made from and the files derived from it, and holds them as
 * RelationshipInfo. load() starts a numbered read, run() awaits it and publishes the result, and
 * changed() is emitted both when loading begins and when it ends.
 */
#include "views/inspector/sample/SampleUsageState.h"

#include "library/editing/MetadataStoreExecutor.h"
#include "library/manager/LibraryManager.h"
#include "model/metadata/MetadataStore.h"

#include <QFileInfo>

#include <qcoro/qcorofuture.h>

SampleUsageState::SampleUsageState(SamplePtr sample, LibraryManager* libraryManager, MetadataStore* store,
                                   QObject* parent)
    : QObject(parent)
    , sample_(std::move(sample))
    , libraryManager_(libraryManager)
    , store_(store ? store : &MetadataStore::shared())
{
}

void SampleUsageState::setSample(SamplePtr sample)
{
    if (sample_ && sample && sample_->id() == sample->id())
        return;
    sample_ = std::move(sample);
    load();
}

void SampleUsageState::load()
{
    // Each load gets a new number. If load 2 starts while load 1 is reading, load 1 finds
    // generation_ at 2 and drops its result.
    const quint64 generation = ++generation_;
    isLoading_ = true;
    emit changed();
    run(this, store_, generation, sample_->url());
}

QCoro::Task<> SampleUsageState::run(QPointer<SampleUsageState> self, MetadataStore* store, quint64 generation,
                                    QString path)
{
    // The job captures only the store and the path, not this object, which may be destroyed before
    // the job ends.
    QFuture<Found> reading = onMetadataStore([store, path] {
        Found found;
        const std::optional<SampleMetadata> record = store->metadata(path);
        if (record && record->sourceURL)
            found.source = std::pair(*record->sourceURL, QFileInfo::exists(*record->sourceURL));
        found.derived = store->derivedSampleStatus(path);
        return found;
    });
    Found found = co_await reading;
    // self is tested first, since the state may have been deleted during the wait.
    if (!self || self->generation_ != generation)
        co_return;
    // Read after the wait, so the names come from the libraries present now.
    const QList<SampleLibraryPtr> libraries =
        self->libraryManager_ ? self->libraryManager_->libraries() : QList<SampleLibraryPtr>();
    self->sourceInfo_.reset();
    if (found.source)
        self->sourceInfo_ = RelationshipInfo::make(found.source->first, found.source->second, libraries);
    self->derivedInfo_.clear();
    for (const auto& [derivedPath, exists] : found.derived)
        self->derivedInfo_.append(RelationshipInfo::make(derivedPath, exists, libraries));
    self->isLoading_ = false;
    emit self->changed();
}
