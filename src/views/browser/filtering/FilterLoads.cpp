/*
 * Fetches the paths that match the browse filter and the filter bar's selections on a background
 * pool, and publishes them on return. The two loads run independently, each with its own
 * generation counter that lets the newest request win. New paths drop the sample list derived from
 * them, which is looked up again at the next request. Setters signal after the state is in place,
 * so listeners can read it at once.
 */
#include "views/browser/filtering/FilterLoads.h"

#include "model/metadata/MetadataStore.h"
#include "platform/BackgroundPool.h"
#include "views/browser/filtering/FilterPathQueries.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

FilterLoads::FilterLoads(Inputs inputs, const SampleLibraryPtr& library, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), library_(library)
{
}

bool FilterLoads::isMultiSelectActive() const
{
    const SampleFilters filters = inputs_.sampleFilters.value();
    return !filters.selectedTags.isEmpty() || !filters.selectedRatings.isEmpty()
           || !filters.selectedPitches.isEmpty();
}

void FilterLoads::restart(bool quietly)
{
    // A QCoro task starts running when called and goes on after its handle is destroyed, so
    // dropping the handle cancels nothing.
    QCoro::Task<> browse = loadBrowseFilterPaths(quietly);
    Q_UNUSED(browse); // each runs on to its end; a newer one overtakes it
    QCoro::Task<> multiSelect = loadMultiSelectFilterPaths(quietly);
    Q_UNUSED(multiSelect);
}

// The generation counters stay as they are: a load under way is overtaken by the next load, not by
// this.
void FilterLoads::clear()
{
    setBrowseCaches({});
    setMultiSelectCaches({});
}

QCoro::Task<> FilterLoads::loadBrowseFilterPaths(bool quietly)
{
    // Raised before the check for no filter, so that removing the filter also overtakes a query
    // still running.
    const quint64 generation = ++browseGeneration_;
    const BrowseFilter filter = inputs_.browseFilter.value();
    if (filter.isNone()) {
        setBrowseCaches({});
        setLoadingBrowseFilter(false);
        co_return;
    }
    // A quiet load leaves the old paths in place until the new ones arrive, so the lists do not go
    // empty in between.
    if (!quietly) {
        setBrowseCaches({});
        setLoadingBrowseFilter(true);
    }
    // This object may be destroyed during the wait, so self is tested before a member is touched
    // again.
    QPointer<FilterLoads> self(this);
    QFuture<HashedPaths> query =
        QtConcurrent::run(&BackgroundPools::storeQueries(), [filter] {
            return HashedPaths(FilterPathQueries::browseFilterPaths(MetadataStore::shared(), filter));
        });
    HashedPaths paths = co_await query;
    // Gone, or overtaken by a newer filter value or another library.
    if (!self || generation != browseGeneration_)
        co_return;
    setBrowseCaches(std::move(paths));
    // Needed after a quiet load too: it may have overtaken one that had set the flag and will now
    // leave without clearing it.
    setLoadingBrowseFilter(false);
}

QCoro::Task<> FilterLoads::loadMultiSelectFilterPaths(bool quietly)
{
    // Counted apart from the browse load, so a change of one filter does not discard the other's
    // answer.
    const quint64 generation = ++multiSelectGeneration_;
    const SampleFilters filters = inputs_.sampleFilters.value();
    if (!isMultiSelectActive()) {
        setMultiSelectCaches({});
        setLoadingMultiSelectFilter(false);
        co_return;
    }
    if (!quietly) {
        setMultiSelectCaches({});
        setLoadingMultiSelectFilter(true);
    }
    QPointer<FilterLoads> self(this);
    QFuture<HashedPaths> query = QtConcurrent::run(&BackgroundPools::storeQueries(), [filters] {
        return HashedPaths(FilterPathQueries::multiSelectFilterPaths(MetadataStore::shared(), filters));
    });
    HashedPaths paths = co_await query;
    if (!self || generation != multiSelectGeneration_)
        co_return;
    setMultiSelectCaches(std::move(paths));
    setLoadingMultiSelectFilter(false);
}

void FilterLoads::setBrowseCaches(HashedPaths paths)
{
    // Going from empty to empty sends no signal; other calls do, even if the paths are the same as
    // before.
    if (paths.isEmpty() && browseFilterPaths_.isEmpty())
        return;
    browseFilterPaths_ = std::move(paths);
    cachedBrowseFilterSamples_.reset();
    emit cachesChanged();
}

void FilterLoads::setMultiSelectCaches(HashedPaths paths)
{
    if (paths.isEmpty() && multiSelectFilterPaths_.isEmpty())
        return;
    multiSelectFilterPaths_ = std::move(paths);
    cachedMultiSelectSamples_.reset();
    emit cachesChanged();
}

const QList<SamplePtr>& FilterLoads::cachedBrowseFilterSamples() const
{
    return samplesAt(browseFilterPaths_, cachedBrowseFilterSamples_);
}

const QList<SamplePtr>& FilterLoads::cachedMultiSelectSamples() const
{
    return samplesAt(multiSelectFilterPaths_, cachedMultiSelectSamples_);
}

const QList<SamplePtr>& FilterLoads::samplesAt(const HashedPaths& paths,
                                               std::optional<QList<SamplePtr>>& samples) const
{
    // An unset optional means not looked up yet, while an empty list is a finished answer. That
    // answer stays until a reset, also when it was given for want of a library.
    if (!samples)
        samples = library_ && !paths.isEmpty() ? library_->pathIndex().samplesWithPaths(paths.paths()) : QList<SamplePtr>();
    return *samples;
}

void FilterLoads::setLoadingBrowseFilter(bool value)
{
    if (isLoadingBrowseFilter_ == value)
        return;
    isLoadingBrowseFilter_ = value;
    emit loadingChanged();
}

void FilterLoads::setLoadingMultiSelectFilter(bool value)
{
    if (isLoadingMultiSelectFilter_ == value)
        return;
    isLoadingMultiSelectFilter_ = value;
    emit loadingChanged();
}

// The paths stay valid, so no query is needed. No signal is sent, so lists built from the old
// samples have to be invalidated separately.
void FilterLoads::rederiveCachedSamples()
{
    cachedBrowseFilterSamples_.reset();
    cachedMultiSelectSamples_.reset();
}
