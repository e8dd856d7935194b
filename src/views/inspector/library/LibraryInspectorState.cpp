/*
 * Tallies a library's samples by status, with one bucket per row of its list. countAll fills the
 * tally, from a walk of the samples or from one kept for the same library, and recount corrects it
 * for the rows named in each batch of changes. Reading a count first makes the library deliver
 * what is pending.
 */
#include "views/inspector/library/LibraryInspectorState.h"

#include "views/inspector/blocks/CoalescedRefresh.h"

LibraryInspectorState::LibraryInspectorState(SampleLibraryPtr library, QObject* parent)
    : QObject(parent), library_(std::move(library))
{
    refresh_ = new CoalescedRefresh([this] { emit changed(); }, 0, this);
    SampleLibrary* observed = library_.get();
    for (auto signal : {&SampleLibrary::nameChanged, &SampleLibrary::urlChanged,
                        &SampleLibrary::collectionTypeChanged})
        connect(observed, signal, refresh_, &CoalescedRefresh::request);
    connect(observed, &SampleLibrary::structureValidationChanged, this, [this] {
        refresh_->request();
        emit structureChanged();
    });
    // A replaced list puts other samples at the same rows, so the stored buckets no longer apply
    // and the tally is built anew.
    connect(observed, &SampleLibrary::samplesChanged, this, [this] {
        countAll();
        refresh_->request();
    });
    connect(observed, &SampleLibrary::changed, this, &LibraryInspectorState::recount);
    countAll();
}

LibraryInspectorState::Bucket LibraryInspectorState::bucketOf(const Sample& sample)
{
    if (sample.isIgnored())
        return none;
    const SampleStatus status = sample.status();
    if (countsAsValid(status))
        return valid;
    if (status == SampleStatus::needsConversion)
        return needsConversion;
    return sample.isAnalyzed() ? invalid : none;
}

int LibraryInspectorState::count(Bucket bucket) const
{
    // Pending changes arrive in recount through the library's changed signal, so counts_ may be
    // altered during this call, although the method is const.
    library_->flushChanges();
    return counts_[bucket];
}

QHash<const SampleLibrary*, LibraryInspectorState::Walk>& LibraryInspectorState::lastWalks()
{
    // Shared by all instances. The weak pointer in each walk keeps no library alive.
    static QHash<const SampleLibrary*, Walk> walks;
    return walks;
}

void LibraryInspectorState::countAll()
{
    // Selecting a library again would walk all its samples again (milliseconds at 100,000): the
    // last walk still holds while no list was replaced and no sample of it changed.
    QHash<const SampleLibrary*, Walk>& walks = lastWalks();
    const quint64 changes = library_->changeRevision();
    const auto kept = walks.constFind(library_.get());
    // The address alone is not enough, since a new library may reuse that of a destroyed one;
    // locking the weak pointer tells them apart.
    if (kept != walks.cend() && kept->library.lock() == library_ && kept->samplesRevision == library_->samplesRevision()
        && kept->changesRevision == changes) {
        // These are copies, so later recounts here leave the kept walk as it was at its revisions.
        buckets_ = kept->buckets;
        counts_ = kept->counts;
        return;
    }

    const QList<SamplePtr>& samples = library_->samples();
    buckets_.resize(std::size_t(samples.size()));
    counts_ = {};
    for (qsizetype row = 0; row < samples.size(); ++row) {
        const Bucket bucket = bucketOf(*samples[row]);
        buckets_[std::size_t(row)] = bucket;
        ++counts_[bucket];
    }
    // Walks of destroyed libraries are dropped here, so the table does not grow with each library
    // opened.
    walks.removeIf([](const auto& entry) { return entry.value().library.expired(); });
    walks.insert(library_.get(), Walk{library_, library_->samplesRevision(), changes, buckets_, counts_});
}

void LibraryInspectorState::recount(const LibraryChanges& changes)
{
    const QList<SamplePtr>& samples = library_->samples();
    bool moved = false;
    for (const LibraryChanges::SampleChange& change : changes.samples) {
        const int row = change.row;
        // buckets_ has the length of the list at the last countAll, so the row is checked against
        // both.
        if (row < 0 || row >= samples.size() || std::size_t(row) >= buckets_.size())
            continue;
        Bucket& was = buckets_[std::size_t(row)];
        // Read from the sample as it is now, not from the change, so a row named twice moves once:
        // the second time both buckets are equal.
        const Bucket now = bucketOf(*samples[row]);
        if (now == was)
            continue;
        --counts_[was];
        ++counts_[now];
        was = now;
        moved = true;
    }
    if (moved)
        refresh_->request();
}

void LibraryInspectorState::flush()
{
    // The library goes first: its pending changes may move counts and request a refresh, which the
    // next call then carries out.
    library_->flushChanges();
    refresh_->flush();
}
