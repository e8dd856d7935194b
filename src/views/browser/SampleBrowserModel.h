#pragma once

#include "model/library/StatusCounts.h"
#include "views/browser/BrowserRow.h"
#include "views/browser/DesktopServices.h"
#include "views/browser/filtering/FilterStatus.h"
#include "views/browser/filtering/SampleMatcher.h"
#include "views/browser/BrowserArguments.h"
#include "views/common/FolderTreeWatch.h"
#include "views/common/drops/ItemProvider.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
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
// Rows are identified by path and samples by id, never by object: a rescan that rebuilds the
// tree with the same paths keeps selection, expansion and the row being renamed.
class SampleBrowserModel : public QObject {
    Q_OBJECT
public:
    static constexpr int compactPlayerHeight = 52;
    static constexpr int resizeHandleHeight = 8;
    static constexpr int playerMargin = 16;
    static constexpr int initialHeaderHeight = 44;
    static constexpr int searchDebounceMs = 150;
    static constexpr int renameFocusDelayMs = 100;
    // Sample changes arrive one by one while a library is analysed; the list follows them at
    // most this often.
    static constexpr int sampleChangeLatencyMs = 60;

    // Runs a function on the main thread after a delay; tests pass a clock of their own.
    using Scheduler = std::function<void(int milliseconds, std::function<void()> work)>;

    explicit SampleBrowserModel(BrowserArguments arguments, QObject* parent = nullptr);
    ~SampleBrowserModel() override;

    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    void setDesktopServices(DesktopServices services) { desktop_ = std::move(services); }

    const BrowserArguments& arguments() const { return arguments_; }
    SampleLibraryPtr library() const { return library_; }
    AudioPlayer* audioPlayer() const { return arguments_.audioPlayer; }

    // --- view state ------------------------------------------------------------------------------
    FilterStatus filterStatus() const { return filterStatus_; }
    void setFilterStatus(FilterStatus status);
    bool hideFolders() const { return hideFolders_; }
    // Stored at once under hideFoldersKey.
    void setHideFolders(bool value);
    const QSet<QString>& expandedFolderIDs() const { return expandedFolderIDs_; }
    void setExpandedFolderIDs(const QSet<QString>& ids);
    const QString& debouncedSearchText() const { return debouncedSearchText_; }
    const std::optional<QString>& editingItemID() const { return editingItemID_; }
    void setEditingItemID(const std::optional<QString>& id);
    const std::optional<QUuid>& lastClickedSampleID() const { return lastClickedSampleID_; }
    void setLastClickedSampleID(const std::optional<QUuid>& id);

    // The floating player. The two flags are the panel's bindings and outlive it.
    QProperty<bool>* isPlayerExpandedProperty() { return &isPlayerExpanded_; }
    QProperty<bool>* isResizingPlayerProperty() { return &isResizingPlayer_; }
    bool isPlayerExpanded() const { return isPlayerExpanded_.value(); }
    void setIsPlayerExpanded(bool value) { isPlayerExpanded_ = value; }
    bool isResizingPlayer() const { return isResizingPlayer_.value(); }
    double storedPlayerHeight() const { return storedPlayerHeight_; }
    // Reads "expandedPlayerHeight" again (the panel writes it while resizing).
    void reloadStoredPlayerHeight();
    double frozenPlayerHeight() const { return frozenPlayerHeight_; }
    // A resize drag began: the lists keep their inset until it ends.
    void playerResizeStarted();

    double headerHeight() const { return headerHeight_; }
    void setHeaderHeight(double height);

    // --- what the content shows --------------------------------------------------------------------
    enum class Content { scanning, loading, empty, flatList, tree };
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
    // Kept clear at the bottom of the lists for the floating player, and at the top for the
    // header (the lists start 4 points above the header's bottom edge, behind it).
    int playerInsetHeight() const;
    int contentTopInset() const;
    // The banner is shown when the library's structure check lists at least one issue.
    bool showsBanner() const;

    // --- filtering and search ----------------------------------------------------------------------
    // The sidebar's folder's children when one is chosen, else the library's top level.
    QList<FileSystemItemPtr> currentRootItems() const;
    // A tag, rating or pitch in the filter bar or the sidebar's browse filter (not the search
    // text or the status).
    bool hasActiveFilter() const;
    // The tree to show: empty while scanning; the library's own nodes when nothing narrows it.
    const QList<FileSystemItemPtr>& filteredRootItems();
    // The flat filter result over the whole library (the sidebar folder does not narrow it).
    const QList<SamplePtr>& filteredSamples();
    SampleMatcher matcher() const;
    bool matchesFilters(const Sample& sample) const { return matcher().matchesFilters(sample); }

    const QSet<QString>& browseFilterPaths() const { return browseFilterPaths_; }
    bool isLoadingBrowseFilter() const { return isLoadingBrowseFilter_; }
    const QList<SamplePtr>& cachedBrowseFilterSamples() const { return cachedBrowseFilterSamples_; }
    const QSet<QString>& multiSelectFilterPaths() const { return multiSelectFilterPaths_; }
    bool isLoadingMultiSelectFilter() const { return isLoadingMultiSelectFilter_; }
    const QList<SamplePtr>& cachedMultiSelectSamples() const { return cachedMultiSelectSamples_; }

    // The loads behind the browse filter and the filter bar's selections: the store is asked off
    // the main thread; a load overtaken by a newer one (another filter value or another
    // library) publishes nothing. `quietly` keeps the loading state off (a refresh of a filter
    // already shown).
    QCoro::Task<> loadBrowseFilterPaths(bool quietly = false);
    QCoro::Task<> loadMultiSelectFilterPaths(bool quietly = false);

    // Called on every change of the search text while the tree is shown: after 150 ms without
    // another change, opens the folders that hold matches.
    void searchTextChanged(const QString& text);

    // --- the rows on screen ------------------------------------------------------------------------
    // The tree flattened through the open folders, or the flat list.
    const QList<BrowserRow>& rows() { return rowSet().rows; }
    // The rows with the lists they point into; a copy keeps them valid.
    const BrowserRows& rowSet();
    // -1 when no row has the id.
    int rowIndex(const QString& id);
    // The row's node; flat rows get a file node made for their sample.
    FileSystemItemPtr rowItem(int row);
    // Last path components of the row's level (empty for rows of the flat list).
    QSet<QString> siblingNames(int row);

    bool isRenaming(int row);
    bool isFolderSelected(int row);
    bool isInspected(int row);
    bool isSampleSelected(int row);
    bool isExpanded(int row);
    // The play button shows pause: this sample is the one playing.
    bool isPlayingSample(const Sample& sample) const;
    // Counted over everything below the folder each time the counts may have moved.
    StatusCounts statusCounts(const FileSystemItem& folder);

    // --- keys ------------------------------------------------------------------------------------
    enum class KeyPress { handled, ignored };
    KeyPress handleReturnKey();
    // Down towards the end, Up towards the start; no wrap-around.
    KeyPress moveSelection(bool towardsEnd);
    // Right opens, Left closes the selected folder.
    KeyPress setSelectedFolderExpanded(bool expand);
    // Ctrl+Shift+N: the new-folder alert.
    KeyPress handleNewFolderKey();

    // --- selection, rename request, reveal ---------------------------------------------------------
    // Shift-click: from the fixed anchor to the sample, over the rows in the order shown.
    void handleShiftClick(const SamplePtr& sample);
    // A row's accepted new base name: renames through the window unless nothing would change.
    void requestRename(const FileSystemItemPtr& item, const QString& newName);
    // Opens the folders above the sample.
    void revealSample(const QUuid& sampleID);

    // --- the rows' gestures -------------------------------------------------------------------------
    // A single click anywhere on the row but its buttons; the modifiers held at that moment
    // (Shift before Ctrl, the Command key).
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    void doubleClickRow(int row);
    void pressSelectionCircle(int row, Qt::KeyboardModifiers modifiers);
    void pressPlayButton(int row, Qt::KeyboardModifiers modifiers);
    // The disclosure triangle of a folder row.
    void toggleDisclosure(int row);

    void handleSampleClick(const SamplePtr& sample, Qt::KeyboardModifiers modifiers);
    void toggleSampleSelection(const SamplePtr& sample, Qt::KeyboardModifiers modifiers);
    void playFromStart(const SamplePtr& sample);
    void handleFolderClick(const FileSystemItemPtr& folder);
    void toggleFolderExpansion(const FileSystemItemPtr& folder);
    void selectContainingFolder(const FileSystemItemPtr& item);

    struct MenuEntry {
        QString label; // empty: a separator
        QString symbol;
        bool destructive = false;
        std::function<void()> action;
    };
    // The row's context menu as it reads now; empty for a row that offers none.
    QList<MenuEntry> contextMenu(int row);

    // --- inline rename -------------------------------------------------------------------------------
    // The row's Rename command.
    void beginRename(int row);
    const QString& editingName() const { return editingName_; }
    void setEditingName(const QString& text);
    // The message under the field, or none when the typed name can be used.
    std::optional<QString> renameValidationError() const;
    // The field gained or lost focus; losing it commits once it has had it.
    void renameFieldFocusChanged(bool focused);
    // Return, the confirm button, a loss of focus. Acts only while a rename is open.
    void commitRename();
    // Escape, the cancel button. Acts only while a rename is open.
    void cancelRename();

    // --- delete and new folder -------------------------------------------------------------------------
    void requestDelete(const FileSystemItemPtr& item);
    const FileSystemItemPtr& itemToDelete() const { return itemToDelete_; }
    bool isDeleteAlertPresented() const { return isDeleteAlertPresented_; }
    QString deleteAlertTitle() const;
    // None while no item waits.
    std::optional<QString> deleteAlertMessage() const;
    void cancelDelete();
    void confirmDelete();
    // Moves the item to the Trash inside the library's access; failures are printed only.
    void deleteItem(const FileSystemItemPtr& item);

    bool isNewFolderSheetPresented() const { return isNewFolderSheetPresented_; }
    void setIsNewFolderSheetPresented(bool value);
    const QString& newFolderName() const { return newFolderName_; }
    void setNewFolderName(const QString& name);
    QString newFolderMessage() const;
    // Why the typed name cannot be used, or none.
    std::optional<QString> newFolderNameError() const;
    // Cancel: forgets the name.
    void cancelNewFolder();
    // Create: starts the creation and closes the alert; a name that cannot be used keeps it
    // open (an empty one only empties the field). False while it stays open.
    bool createNewFolder();

    // --- drag and drop -------------------------------------------------------------------------------
    // What a drag over a row (-1: over no row) would reach. A folder's row, a sample's row, the
    // content of the open folder that holds any other row, and, in the tree, the list itself
    // for outside files. None where nothing takes what the drag carries.
    struct DropSpot {
        enum class Kind { none, folderRow, folderContent, sampleRow, libraryRoot };
        Kind kind = Kind::none;
        QString targetID;    // the row that takes the drop, or the folder whose content does
        QString destination; // empty for the list: the sidebar's folder or the library root
        bool operator==(const DropSpot&) const = default;
    };
    DropSpot dropSpotAt(int row, const QList<ItemProviderPtr>& providers);
    // Where a drag hovers now; an empty spot when it has left or dropped.
    void setDropHover(const DropSpot& spot);
    const DropSpot& dropHover() const { return dropHover_; }
    bool isLibraryRootDropTargeted() const { return dropHover_.kind == DropSpot::Kind::libraryRoot; }
    // The folder or sample row under the drag.
    bool isRowDropTargeted(int row);
    // A row inside the open folder whose content is under the drag.
    bool isInDropTargetedContent(int row);
    // Reads the drop in a task of its own: moves, a folder move or an import through the
    // window's callbacks. Every drop on a spot is taken, whatever it later does.
    void performDrop(const DropSpot& spot, QList<ItemProviderPtr> providers);
    // What a drag from the row carries: the whole selection when the row's sample is in it,
    // else that sample alone; nothing for other rows.
    QList<QUuid> sampleIDsToDrag(int row);

    // --- the filter bar -------------------------------------------------------------------------------
    struct Chip {
        QString icon;
        QString title;
        int count = 0;
        bool active = false;
        bool operator==(const Chip&) const = default;
    };
    Chip statusChip() const;
    Chip tagsChip() const;
    Chip ratingChip() const;
    Chip pitchChip() const;
    struct MenuItem {
        QString title;
        std::optional<QString> count; // "%lld"
        bool checked = false;
        bool operator==(const MenuItem&) const = default;
    };
    // Empty while no tag is offered ("No tags available").
    QList<MenuItem> tagMenuItems() const;
    QList<MenuItem> ratingMenuItems() const;
    QList<MenuItem> pitchMenuItems() const;
    QList<qint64> ratingMenuValues() const;
    QList<QString> pitchMenuValues() const;
    void toggleTag(const QString& tag);
    void toggleRating(qint64 rating);
    void togglePitch(const QString& pitch);
    void clearTags();
    void clearRatings();
    void clearPitches();
    bool showsHideFoldersToggle() const;
    bool showsClearButton() const;
    void clearAllFilters();
    void selectAll();
    void selectValid();
    void selectConvertible();
    void selectNone();
    static QString stars(qint64 rating);

signals:
    // The rows on screen changed (not only how they look).
    void rowsChanged();
    // Something rows draw changed: selection, the player, a sample's state, the rename.
    void rowAppearanceChanged();
    // The content choice, its texts, or an inset.
    void contentChanged();
    void headerChanged();
    void filterBarChanged();
    void filterStatusChanged();
    void hideFoldersChanged();
    void expandedFolderIDsChanged();
    void debouncedSearchTextChanged();
    void editingItemIDChanged();
    void lastClickedSampleIDChanged();
    void loadingChanged();
    // The open rename's text or message changed.
    void renameChanged();
    // Give the rename field of the row with this id the keyboard focus.
    void renameFocusRequested(const QString& id);
    void deleteAlertChanged();
    void newFolderAlertChanged();
    // Bring the row with this id into view.
    void scrollToRowRequested(const QString& id);
    void dropHoverChanged();

private:
    void watchLibrary();
    void watchFolders();
    void libraryDidChange();
    // Library signals arrive mid-edit (a folder's samples set before its children): the lists
    // are rebuilt on the next turn of the event loop, once the edit is whole.
    void scheduleLibraryRefresh();
    void refreshFromLibrary();
    void sampleDidChange(Sample* sample);
    void applySampleChanges();
    void displayedSampleDidChange();
    void searchTextDidChange();
    void invalidateFilter();
    void invalidateRows();
    void setDebouncedSearchText(const QString& text);
    void debounceFired();
    void setBrowseCaches(QSet<QString> paths, QList<SamplePtr> samples);
    void setMultiSelectCaches(QSet<QString> paths, QList<SamplePtr> samples);
    void setLoadingBrowseFilter(bool value);
    void setLoadingMultiSelectFilter(bool value);
    void rederiveCachedSamples();
    void restartLoads(bool quietly);
    // Whether the tree would show anything, answered without building it when it is not shown.
    bool treeHasItems();
    void buildRows();
    void appendRows(BrowserRows& into, const QList<FileSystemItemPtr>& items, int depth, int parent);
    int currentPosition();
    void selectRow(int row);
    void openRename(int row);
    void closeRename();
    void setItemToDelete(const FileSystemItemPtr& item);
    void setIsDeleteAlertPresented(bool value);
    void startTask(std::function<QCoro::Task<>()> operation);
    void writeSampleFilters(const SampleFilters& filters);
    QSet<QUuid> idsOfFilteredSamples(const std::function<bool(const Sample&)>& keep);
    bool isMultiSelectActive() const;
    QString sampleRowDestination(int row);

    BrowserArguments arguments_;
    Scheduler scheduler_;
    DesktopServices desktop_;
    SampleLibraryPtr library_;
    QList<QMetaObject::Connection> libraryConnections_;
    FolderTreeWatch folderWatch_;

    FilterStatus filterStatus_ = FilterStatus::all;
    bool hideFolders_ = false;
    QSet<QString> expandedFolderIDs_;
    QString debouncedSearchText_;
    quint64 debounceGeneration_ = 0;
    std::optional<QString> editingItemID_;
    std::optional<QUuid> lastClickedSampleID_;
    QProperty<bool> isPlayerExpanded_{true};
    QProperty<bool> isResizingPlayer_{false};
    QPropertyNotifier playerExpandedNotifier_;
    QPropertyNotifier resizingNotifier_;
    double storedPlayerHeight_ = 280;
    double frozenPlayerHeight_ = 280;
    double headerHeight_ = initialHeaderHeight;
    std::optional<QUuid> displayedSampleID_;

    QSet<QString> browseFilterPaths_;
    bool isLoadingBrowseFilter_ = false;
    QList<SamplePtr> cachedBrowseFilterSamples_;
    quint64 browseGeneration_ = 0;
    QSet<QString> multiSelectFilterPaths_;
    bool isLoadingMultiSelectFilter_ = false;
    QList<SamplePtr> cachedMultiSelectSamples_;
    quint64 multiSelectGeneration_ = 0;

    bool filterDirty_ = true;
    QList<FileSystemItemPtr> filteredRootItems_;
    std::optional<bool> treeHasItems_;
    bool flatDirty_ = true;
    QList<SamplePtr> filteredSamples_;
    bool rowsDirty_ = true;
    bool rowsAreFlat_ = false;
    BrowserRows rows_;
    QHash<QString, int> rowByID_;
    bool rowIndexBuilt_ = false;
    QHash<const FileSystemItem*, StatusCounts> countsMemo_;

    bool libraryRefreshPending_ = false;
    bool sampleChangesPending_ = false;
    bool statusChangedSinceFilter_ = false;

    // The rename open in the row of editingItemID_.
    FileSystemItemPtr renameItem_;
    QSet<QString> renameSiblings_;
    QString editingName_;
    bool hasFocused_ = false;

    FileSystemItemPtr itemToDelete_;
    bool isDeleteAlertPresented_ = false;
    bool isNewFolderSheetPresented_ = false;
    QString newFolderName_;

    DropSpot dropHover_;
};
