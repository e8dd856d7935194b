#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/FolderCounts.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/BrowseFilter.h"
#include "views/common/SampleFilters.h"
#include "views/browser/filtering/FilterStatus.h"
#include "views/browser/filtering/SampleKeyTable.h"
#include "views/browser/filtering/SampleMatcher.h"
#include "views/browser/filtering/TreeLayout.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class FilterLoads;

// What the browser lists once narrowed: the tree under the search text, status and filters, the
// flat list over the whole library, the folders a search opens, and the filter bar's Clear,
// Select and hide-folders commands. The lists are kept until invalidated. Main thread only.
class BrowserFilter : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDebounceMs = 150;

    // Runs a function on the main thread after a delay; tests pass a clock of their own.
    using Scheduler = std::function<void(int milliseconds, std::function<void()> work)>;

    // The window's state the filter reads, and what its commands change.
    struct Inputs {
        Binding<QString> searchText;
        Observed<FileSystemItemPtr> sidebarRootFolder;
        Observed<BrowseFilter> browseFilter;
        Binding<SampleFilters> sampleFilters;
        Binding<QSet<QUuid>> selectedSampleIDs;
    };

    // The rest are the browser's own and outlive this.
    BrowserFilter(Inputs inputs, const SampleLibraryPtr& library, const FilterLoads& loads,
                  const Scheduler& scheduler, QObject* parent = nullptr);

    const FilterStatus& filterStatus() const { return filterStatus_; }
    void setFilterStatus(FilterStatus status);
    bool hideFolders() const { return hideFolders_; }
    // Stored at once under hideFoldersKey.
    void setHideFolders(bool value);
    const QString& debouncedSearchText() const { return debouncedSearchText_; }

    // The sidebar's folder's children when one is chosen, else the library's top level.
    QList<FileSystemItemPtr> currentRootItems() const;
    // A tag, rating or pitch in the filter bar or the sidebar's browse filter (not the search
    // text or the status).
    bool hasActiveFilter() const;
    // The tree to show: empty while scanning; the library's own nodes when nothing narrows it.
    const QList<FileSystemItemPtr>& filteredRootItems();
    // The tree to show as its key table lays it out. No table unless the tree shown was made
    // from the table held (none is made for this: no filter used since the tree changed, none
    // there).
    TreeLayout treeLayout();
    // Whether the tree would show anything, answered without building it when it is not shown.
    bool treeHasItems();
    // The flat filter result over the whole library (the sidebar folder does not narrow it).
    const QList<SamplePtr>& filteredSamples();
    // The badge counts of a folder of the tree shown: over what the narrowing kept of it, or the
    // library's own for its own nodes.
    StatusCounts countsOf(const FileSystemItem& folder);
    // A sample's standing may have changed (none: any number of them).
    void sampleChanged(const Sample* sample);
    // What it narrows by may have changed: the lists are made again when next asked for.
    void invalidate();
    // The tree's folders may hold other nodes now: the lists are made again from the nodes.
    void treeChanged();
    // Called on every change of the search text while the tree is shown: after 150 ms without
    // another change, opens the folders that hold matches.
    void searchTextChanged(const QString& text);

    bool showsHideFoldersToggle() const;
    bool showsClearButton() const;
    void clearAllFilters();
    void selectAll();
    void selectValid();
    void selectConvertible();
    void selectNone();

signals:
    void filterStatusChanged();
    void hideFoldersChanged();
    // A search paused on folders holding matches: they are to be opened, none closed.
    void searchMatchedFolders(const QSet<QString>& folderIDs);

private:
    SampleMatcher matcher() const;
    bool isMultiSelectActive() const;
    void debounceFired();
    // The key table of the tree shown, made again when the tree is another.
    const SampleKeyTable& keyTable();
    struct TableSource;
    TableSource currentTableSource() const;
    QSet<QUuid> idsOfFilteredSamples(const std::function<bool(const Sample&)>& keep);

    Inputs inputs_;
    const SampleLibraryPtr& library_;
    const FilterLoads& loads_;
    const Scheduler& scheduler_;

    FilterStatus filterStatus_ = FilterStatus::all;
    bool hideFolders_ = false;
    QString debouncedSearchText_;
    quint64 debounceGeneration_ = 0;

    bool filterDirty_ = true;
    QList<FileSystemItemPtr> filteredRootItems_;
    bool showsWholeTree_ = false;
    std::shared_ptr<const SampleKeyTable::Kept> kept_; // of the narrowed tree shown
    // Of the narrowed tree's folders, which are no library's: made with them, let go with them.
    FolderCounts narrowedCounts_;
    std::optional<bool> treeHasItems_;
    bool flatDirty_ = true;
    QList<SamplePtr> filteredSamples_;

    SampleKeyTable keyTable_;
    // What the table was made from: a change of any of them, or treeChanged, makes it again.
    struct TableSource {
        const SampleLibrary* library = nullptr;
        quint64 treeRevision = 0;
        const FileSystemItemPtr* roots = nullptr;
        qsizetype rootCount = 0;
        bool operator==(const TableSource&) const = default;
    };
    std::optional<TableSource> keyTableSource_;
};
