#pragma once

#include "audio/player/AudioOutput.h"
#include "library/services/LibraryFileOperations.h"
#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/InspectorSelection.h"
#include "views/common/LibraryActions.h"
#include "views/main/FilterCounts.h"
#include "views/main/SidebarExpansion.h"
#include "views/main/actions/LibraryRequests.h"
#include "views/main/state/BrowseOptions.h"
#include "views/main/state/RelatedSampleJump.h"
#include "views/main/state/SheetPresentation.h"
#include "views/main/state/ShownSample.h"
#include "views/main/state/SidebarFolderSelection.h"
#include "views/main/state/SpaceKeyPlayback.h"
#include "views/main/state/WindowSelection.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class AudioPlayer;
class ExportManager;
class LibraryManager;

// The main window's state without widgets, made of parts: the selection and filters its
// columns share, the sidebar's folder and expansion, the sheets, the counts, the screens'
// library requests, the related-sample jump, the shown sample and the space bar. It holds the inspector's and the
// toolbar's state derived from them, and owns the window's player and export manager.
// ContentView draws it; every rule here is testable without a screen. Main thread only.
class ContentViewState : public QObject {
    Q_OBJECT
public:
    // The player's outputs come from `outputFactory` (by default the machine's sound device);
    // the screens' library requests go to `actions` (by default the library manager's).
    explicit ContentViewState(LibraryManager& libraryManager, AudioOutputFactory outputFactory = {},
                              std::shared_ptr<LibraryActions> actions = {}, QObject* parent = nullptr);
    ~ContentViewState() override;

    LibraryManager& libraryManager() const { return libraryManager_; }
    ExportManager& exportManager() const { return *exportManager_; }
    AudioPlayer& audioPlayer() const { return *audioPlayer_; }

    // --- parts -------------------------------------------------------------------------------------
    // The selected samples, the browser's folder and the inspected sample.
    WindowSelection& selection() const { return *selection_; }
    // The search text and the filters the columns share.
    BrowseOptions& browseOptions() const { return *browseOptions_; }
    // Also recounted when the window appears.
    FilterCounts& filterCounts() const { return *filterCounts_; }
    SidebarExpansion& sidebarExpansion() const { return *sidebarExpansion_; }
    // The folder chosen in the sidebar and the node it stands for now.
    SidebarFolderSelection& sidebarFolderSelection() const { return *sidebarFolderSelection_; }
    // Which sheet shows, and the sidebar drop the copy sheet is for.
    SheetPresentation& sheets() const { return *sheets_; }
    // The folder choosers and the screens' requests to the library.
    LibraryRequests& libraryRequests() const { return *libraryRequests_; }
    RelatedSampleJump& relatedSampleJump() const { return *relatedSampleJump_; }
    // The sample the player panel and its editor show; the player follows it.
    ShownSample& shownSample() const { return *shownSample_; }
    SpaceKeyPlayback& spaceKeyPlayback() const { return *spaceKeyPlayback_; }

    // --- state -------------------------------------------------------------------------------------
    // Setters notify only on a real change.
    bool showingInspector() const { return showingInspector_; }
    void setShowingInspector(bool value);
    const std::optional<QUuid>& scrollToSampleID() const { return scrollToSampleID_; }
    // A value set returns to none 0.1 s later.
    void setScrollToSampleID(const std::optional<QUuid>& id);
    // The sidebar's folder node (none: no folder), announced after its part's change.
    const FileSystemItemPtr& sidebarSelectedFolder() const { return sidebarFolderSelection_->folder(); }

    // --- derived values ----------------------------------------------------------------------------
    // The samples of the sidebar drop (found in sample libraries only) while there is one, else
    // the selection.
    QList<SamplePtr> samplesForCopySheet() const;
    // Several selected samples, else the inspected sample, the browser's folder, the sidebar's
    // folder, the selected library, or none: the first that applies.
    const InspectorSelection& inspectorSelection() const { return inspectorSelection_; }

    // The toolbar's items beside Refresh and the inspector toggle, which are always there. The
    // toolbar exists only while a library is selected; items are left out, never disabled.
    struct ToolbarState {
        bool isPresent = false;
        std::optional<QString> selectionText; // "3 selected": the number of selected ids
        bool showsCopyToLibrary = false;
        bool showsExport = false;
        QString inspectorToolTip;
        bool operator==(const ToolbarState&) const = default;
    };
    const ToolbarState& toolbar() const { return toolbar_; }

    // --- actions -----------------------------------------------------------------------------------
    // The sidebar chose a library (folder none) or one of its folders.
    void selectFolder(const SampleLibraryPtr& library, const FileSystemItemPtr& folder);
    void refresh();
    void toggleInspector() { setShowingInspector(!showingInspector_); }
    // The window's content came on screen / left it.
    void contentAppeared();
    void contentDisappeared();

signals:
    void showingInspectorChanged();
    void scrollToSampleIDChanged();
    void sidebarSelectedFolderChanged();
    void inspectorSelectionChanged();
    void toolbarChanged();

private:
    void selectedLibraryDidChange();
    // A file or folder got a new path (or went): what the window shows of it follows.
    void followRelocation(const SampleLibraryPtr& library, const QString& from, const QString& to,
                          const LibraryFileOperations::Replacements& replaced);
    void watchSelectedLibrary();
    // The library listed new records for files it held (a rescan): what the window shows of
    // those files follows them to their new records.
    void followRelisted(const SampleLibraryPtr& library);
    QSet<QUuid> relistedSelection(const SampleLibraryPtr& library, const QList<SamplePtr>& previous) const;
    // A sample whose file has left the library leaves the player and the inspector.
    void followListedSamples(const SampleLibraryPtr& library);
    void refreshDerived();
    InspectorSelection computeInspectorSelection() const;
    ToolbarState computeToolbar() const;

    LibraryManager& libraryManager_;
    std::unique_ptr<ExportManager> exportManager_;
    std::unique_ptr<AudioPlayer> audioPlayer_;
    std::unique_ptr<LibraryRequests> libraryRequests_;
    FilterCounts* filterCounts_ = new FilterCounts(libraryManager_, this);
    SidebarExpansion* sidebarExpansion_ = new SidebarExpansion(this);
    SheetPresentation* sheets_ = new SheetPresentation(this);
    BrowseOptions* browseOptions_ = new BrowseOptions(this);
    WindowSelection* selection_ = new WindowSelection(libraryManager_, [this] { refreshDerived(); }, this);
    SidebarFolderSelection* sidebarFolderSelection_ = new SidebarFolderSelection(libraryManager_, this);
    ShownSample* shownSample_ = new ShownSample(*audioPlayer_, this);
    // After the parts they read.
    std::unique_ptr<SpaceKeyPlayback> spaceKeyPlayback_;
    std::unique_ptr<RelatedSampleJump> relatedSampleJump_;

    bool showingInspector_ = true;
    std::optional<QUuid> scrollToSampleID_;

    InspectorSelection inspectorSelection_;
    ToolbarState toolbar_;
    // While set, refreshDerived waits for the change under way to finish.
    bool holdingDerived_ = false;

    QList<QMetaObject::Connection> selectedLibraryConnections_;
    // The selected library's samples as last followed: the records the selected ids name.
    QList<SamplePtr> listedSamples_;
};
