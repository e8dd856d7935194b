#pragma once

#include "model/library/LibraryChanges.h"
#include "model/library/StatusCounts.h"
#include "views/browser/BrowserArguments.h"
#include "views/browser/BrowserContent.h"
#include "views/browser/BrowserRow.h"
#include "views/browser/DesktopServices.h"
#include "views/browser/alerts/BrowserAlerts.h"
#include "views/browser/filtering/BrowserFilter.h"
#include "views/browser/drops/BrowserDropTarget.h"
#include "views/browser/filtering/FilterChips.h"
#include "views/browser/filtering/FilterLoads.h"
#include "views/browser/filtering/FilterStatus.h"
#include "views/browser/filtering/SampleMatcher.h"
#include "views/browser/layout/BrowserInsets.h"
#include "views/browser/rows/BrowserKeys.h"
#include "views/browser/rows/BrowserRename.h"
#include "views/browser/rows/BrowserRowList.h"
#include "views/browser/rows/BrowserSelection.h"
#include "views/common/FolderTreeWatch.h"
#include "views/common/drops/ItemProvider.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AudioPlayer;
class Sample;

// The sample browser's state without widgets: what it lists (tree or flat list, filtered and
// searched), its empty, loading and scanning states, the floating player's room, the keys,
// clicks and menus of its rows, inline rename, range selection, delete and new folder, and
// what the filter bar shows. It reads and writes the window's state only through the
// arguments it is built with, and keeps its own view state across library switches.
// SampleBrowserView draws it. Main thread only.
//
// Samples are identified by id, never by object: a rescan that makes them anew keeps the
// selection.
class SampleBrowserState : public QObject {
    Q_OBJECT
public:
    // Sample changes arrive one by one while a library is analysed; the list follows them at
    // most this often.
    static constexpr int sampleChangeLatencyMs = 60;

    // Runs a function on the main thread after a delay; tests pass a clock of their own.
    using Scheduler = BrowserRename::Scheduler;

    explicit SampleBrowserState(BrowserArguments arguments, QObject* parent = nullptr);

    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    void setDesktopServices(DesktopServices services) { desktop_ = std::move(services); }

    const BrowserArguments& arguments() const { return arguments_; }
    SampleLibraryPtr library() const { return library_; }
    AudioPlayer* audioPlayer() const { return arguments_.audioPlayer; }

    // The room left for the header and the floating player.
    BrowserInsets& insets() { return insets_; }

    // --- what the content shows --------------------------------------------------------------------
    using Content = BrowserContent;
    Content content();
    // "This library is empty", `No samples match "kick"` or "No samples match this filter".
    QString emptyDescription() const;
    struct ScanningProgress {
        double fraction = 0; // analysed ÷ all, 0 without samples
        int percent = 0;
        QString phase;                  // the scan's phase, or "Scanning library..."
        std::optional<QString> counts;  // "12 / 40 samples", with at least one sample
    };
    ScanningProgress scanningProgress() const;
    // The banner is shown when the library's structure check lists at least one issue.
    bool showsBanner() const;

    // --- filtering and search ----------------------------------------------------------------------
    // The tree and the flat list as narrowed, the search's folder opening, the filter bar's
    // commands.
    BrowserFilter& filter() { return filter_; }
    // The store loads behind the browse filter and the filter bar's selections.
    FilterLoads& filterLoads() { return loads_; }

    // --- the rows on screen ------------------------------------------------------------------------
    // The tree flattened through the open folders, or the flat list; which folders are open.
    BrowserRowList& rowList() { return rowList_; }
    // What the rows' clicks select, and what each row shows of the selection.
    BrowserSelection& selection() { return selection_; }

    // A folder row's badge counts, over everything below it that the row holds.
    StatusCounts statusCounts(const FileSystemItem& folder)
    {
        // A row's counts follow a change at once: what the library has not yet told is told now.
        if (library_)
            library_->flushChanges();
        return filter_.countsOf(folder);
    }

    // A sample whose row may show something new; with countsMoved, so may the badges of the
    // folders above it.
    struct ChangedSample {
        SamplePtr sample;
        bool countsMoved = false;
    };

    // Up, Down, Right, Left, Return and Ctrl+Shift+N over the rows.
    BrowserKeys& keys() { return keys_; }

    // --- the rows' menus ------------------------------------------------------------------------------
    struct MenuEntry {
        QString label; // empty: a separator
        QString symbol;
        bool destructive = false;
        std::function<void()> action;
    };
    // The row's context menu as it reads now; empty for a row that offers none.
    QList<MenuEntry> contextMenu(int row);

    // --- inline rename -------------------------------------------------------------------------------
    BrowserRename& rename() { return rename_; }

    // --- delete and new folder -------------------------------------------------------------------------
    BrowserAlerts& alerts() { return alerts_; }

    // --- drag and drop -------------------------------------------------------------------------------
    BrowserDropTarget& drops() { return drops_; }

    // --- the filter bar -------------------------------------------------------------------------------
    FilterChips& chips() { return chips_; }

signals:
    // Something every row may draw changed: selection, the player, the rename, a large batch of
    // samples.
    void rowAppearanceChanged();
    // Only these samples' rows, and the folders above those whose counts moved, draw anew.
    void sampleRowsChanged(const QList<SampleBrowserState::ChangedSample>& changes);
    // The content choice, its texts, or an inset.
    void contentChanged();
    void headerChanged();
    void filterBarChanged();

private:
    void watchLibrary();
    void watchFolders();
    void libraryDidChange();
    // Library signals arrive mid-edit (a folder's samples set before its children): the lists
    // are rebuilt on the next turn of the event loop, once the edit is whole.
    void scheduleLibraryRefresh();
    void refreshFromLibrary();
    void sampleDidChange(const SamplePtr& sample, LibraryChanges::Fields fields);
    void everySampleDidChange();
    void scheduleSampleChanges();
    void applySampleChanges();
    void searchTextDidChange();
    void invalidateFilter();
    // Through the library actions, in the library shown when asked; nothing without one.
    QCoro::Task<> renameItem(QString oldURL, QString newURL);

    BrowserArguments arguments_;
    Scheduler scheduler_;
    DesktopServices desktop_;
    SampleLibraryPtr library_;
    QList<QMetaObject::Connection> libraryConnections_;
    FolderTreeWatch folderWatch_;

    bool libraryRefreshPending_ = false;
    bool sampleChangesPending_ = false;
    bool statusChangedSinceFilter_ = false;
    // Gathered until the list follows them: each sample once, or every one.
    QList<ChangedSample> changedSamples_;
    QHash<const Sample*, qsizetype> changedSampleAt_;
    bool everySampleChanged_ = false;

    BrowserInsets insets_{arguments_.audioPlayer};
    FilterLoads loads_{{arguments_.browseFilter, arguments_.sampleFilters}, library_};
    BrowserFilter filter_{{arguments_.searchText, arguments_.sidebarRootFolder, arguments_.browseFilter,
                           arguments_.sampleFilters, arguments_.selectedSampleIDs},
                          library_,
                          loads_,
                          scheduler_};
    FilterChips chips_{{arguments_.sampleFilters, arguments_.filterOffers}, filter_.filterStatus()};
    BrowserRename rename_{scheduler_, [this](QString oldURL, QString newURL) {
                              return renameItem(std::move(oldURL), std::move(newURL));
                          }};
    BrowserAlerts alerts_{{arguments_.selectedSampleIDs, arguments_.selectedFolderItem, arguments_.inspectedSample,
                           arguments_.libraryActions},
                          library_};
    BrowserRowList rowList_{{[this] { return content(); },
                             [this]() -> const QList<FileSystemItemPtr>& { return filter_.filteredRootItems(); },
                             [this]() -> const QList<SamplePtr>& { return filter_.filteredSamples(); },
                             [this] { return filter_.treeLayout(); }},
                            rename_};
    BrowserSelection selection_{{arguments_.audioPlayer, arguments_.selectedSampleIDs, arguments_.selectedFolderItem,
                                 arguments_.inspectedSample, arguments_.shownSample},
                                rowList_};
    BrowserKeys keys_{{arguments_.selectedFolderItem, arguments_.inspectedSample},
                      library_,
                      rowList_,
                      selection_,
                      rename_,
                      alerts_,
                      [this] { return filter_.currentRootItems(); }};
    BrowserDropTarget drops_{{arguments_.libraries, arguments_.sidebarRootFolder, arguments_.libraryActions},
                             library_,
                             [this] { return content(); },
                             [this]() -> const BrowserRows& { return rowList_.rowSet(); }};
};
