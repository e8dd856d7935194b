#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/BrowseFilter.h"
#include "views/common/SampleFilters.h"
#include "views/browser/filtering/HashedPaths.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The loads behind the browse filter and the filter bar's selections: the paths the store
// answers, hashed off the main thread, and the library's samples at them. A load overtaken by a newer
// one (another filter value or another library) publishes nothing. Main thread only.
//
// The samples are looked up when first asked for: only the flat list reads them, and looking
// up every path of a large answer was a third of publishing it to the tree.
class FilterLoads : public QObject {
    Q_OBJECT
public:
    // The window's filters the loads answer.
    struct Inputs {
        Observed<BrowseFilter> browseFilter;
        Observed<SampleFilters> sampleFilters;
    };

    // The library is the browser's own and outlives the loads; it follows its switches.
    FilterLoads(Inputs inputs, const SampleLibraryPtr& library, QObject* parent = nullptr);

    // A tag, rating or pitch is chosen in the filter bar.
    bool isMultiSelectActive() const;

    const HashedPaths& browseFilterPaths() const { return browseFilterPaths_; }
    bool isLoadingBrowseFilter() const { return isLoadingBrowseFilter_; }
    const QList<SamplePtr>& cachedBrowseFilterSamples() const;
    const HashedPaths& multiSelectFilterPaths() const { return multiSelectFilterPaths_; }
    bool isLoadingMultiSelectFilter() const { return isLoadingMultiSelectFilter_; }
    const QList<SamplePtr>& cachedMultiSelectSamples() const;

    // `quietly` keeps the loading state off (a refresh of a filter already shown).
    QCoro::Task<> loadBrowseFilterPaths(bool quietly = false);
    QCoro::Task<> loadMultiSelectFilterPaths(bool quietly = false);
    // Both loads again; each runs on to its end.
    void restart(bool quietly);
    // Another library: what was loaded for the previous one goes at once.
    void clear();
    // The library's samples were made anew (a rescan, a rename): the lists take the new ones.
    void rederiveCachedSamples();

signals:
    // The paths or samples of a filter changed.
    void cachesChanged();
    void loadingChanged();

private:
    void setBrowseCaches(HashedPaths paths);
    void setMultiSelectCaches(HashedPaths paths);
    const QList<SamplePtr>& samplesAt(const HashedPaths& paths, std::optional<QList<SamplePtr>>& samples) const;
    void setLoadingBrowseFilter(bool value);
    void setLoadingMultiSelectFilter(bool value);

    Inputs inputs_;
    const SampleLibraryPtr& library_;
    HashedPaths browseFilterPaths_;
    bool isLoadingBrowseFilter_ = false;
    mutable std::optional<QList<SamplePtr>> cachedBrowseFilterSamples_; // none until asked for
    quint64 browseGeneration_ = 0;
    HashedPaths multiSelectFilterPaths_;
    bool isLoadingMultiSelectFilter_ = false;
    mutable std::optional<QList<SamplePtr>> cachedMultiSelectSamples_;
    quint64 multiSelectGeneration_ = 0;
};
