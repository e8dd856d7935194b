/*
 * Tallies a library's samples by status and reports changes through a coalesced signal.
 * watchSamples walks the list, stores a bucket for each sample and listens to its signals; recount
 * then compares a sample's bucket with the stored one and moves it between counts. A replaced
 * sample list starts the tally over.
 */
#include "views/inspector/library/LibraryInspectorModel.h"

#include "views/inspector/blocks/CoalescedRefresh.h"

LibraryInspectorModel::LibraryInspectorModel(SampleLibraryPtr library, QObject* parent)
    : QObject(parent), library_(std::move(library))
{
    refresh_ = new CoalescedRefresh([this] { emit changed(); }, 0, this);
    SampleLibrary* observed = library_.get();
    for (auto signal : {&SampleLibrary::nameChanged, &SampleLibrary::urlChanged,
                        &SampleLibrary::collectionTypeChanged})
        connect(observed, signal, refresh_, &CoalescedRefresh::request);
    // structureChanged is emitted directly, not through refresh_, so its listeners hear of each
    // new verdict.
    connect(observed, &SampleLibrary::structureValidationChanged, this, [this] {
        refresh_->request();
        emit structureChanged();
    });
    connect(observed, &SampleLibrary::samplesChanged, this, [this] {
        watchSamples();
        refresh_->request();
    });
    watchSamples();
}

// The order of the tests matters: an ignored sample is set aside whatever its status, and a sample
// that is neither valid nor convertible is invalid only once analysed. Until then it is in none.
LibraryInspectorModel::Bucket LibraryInspectorModel::bucketOf(const Sample& sample)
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

void LibraryInspectorModel::watchSamples()
{
    // One context for every connection: a new sample list drops them all at once.
    delete sampleWatch_;
    sampleWatch_ = new QObject(this);
    buckets_.clear();
    counts_ = {};
    const QList<SamplePtr>& samples = library_->samples();
    buckets_.reserve(samples.size());
    for (const SamplePtr& sample : samples) {
        const Sample* observed = sample.get();
        const Bucket bucket = bucketOf(*observed);
        buckets_.insert(observed, bucket);
        ++counts_[bucket];
        for (auto signal : {&Sample::validationChanged, &Sample::isAnalyzedChanged, &Sample::isIgnoredChanged})
            connect(observed, signal, sampleWatch_, [this, observed] { recount(observed); });
    }
}

void LibraryInspectorModel::recount(const Sample* sample)
{
    auto entry = buckets_.find(sample);
    if (entry == buckets_.end())
        return;
    const Bucket now = bucketOf(*sample);
    if (now == *entry)
        return;
    // Taking one from the old count and adding one to the new keeps their sum unchanged, which
    // holds only if the stored bucket is updated along with them.
    --counts_[*entry];
    ++counts_[now];
    *entry = now;
    refresh_->request();
}

void LibraryInspectorModel::flush() { refresh_->flush(); }
