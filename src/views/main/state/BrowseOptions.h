#pragma once

#include "views/common/BrowseFilter.h"
#include "views/common/SampleFilters.h"

#include <QObject>
#include <QString>

// What narrows the browser's list, shared by the window's columns: the search text, the
// sidebar's tag or rating filter and the filter bar's choices. Setters notify only on a real
// change. Main thread only.
class BrowseOptions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const BrowseFilter& browseFilter() const { return browseFilter_; }
    void setBrowseFilter(const BrowseFilter& filter);
    const SampleFilters& sampleFilters() const { return sampleFilters_; }
    void setSampleFilters(const SampleFilters& filters);

signals:
    void searchTextChanged();
    void browseFilterChanged();
    void sampleFiltersChanged();

private:
    QString searchText_;
    BrowseFilter browseFilter_;
    SampleFilters sampleFilters_;
};
