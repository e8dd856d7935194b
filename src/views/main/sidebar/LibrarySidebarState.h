#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/main/sidebar/LibraryRowCommands.h"
#include "views/main/sidebar/SidebarArguments.h"
#include "views/main/sidebar/SidebarDrops.h"
#include "views/main/sidebar/SidebarLayoutState.h"
#include "views/main/sidebar/SidebarRow.h"
#include "views/main/sidebar/SidebarStatusStrip.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

// The library sidebar without widgets: its two lists of rows (the sample libraries in the
// "Samples" section; the collections in one section per collection type), the divider's height
// rules, and every gesture on the rows with its effects. Its other concerns are parts of their
// own: the sections and divider (SidebarLayoutState), the status strip, the library rows' menu
// commands, and the drops on rows. LibrarySidebar draws it. Rows are rebuilt from the library
// manager's current libraries and trees whenever something they show may have changed, but
// for samples' changes: those update in place only the rows whose counts, read from the
// libraries' kept counts, moved. Main thread only.
class LibrarySidebarState : public QObject {
    Q_OBJECT
public:
    static constexpr double collapsedDividerHeight = 68;

    explicit LibrarySidebarState(SidebarArguments arguments, QObject* parent = nullptr);
    ~LibrarySidebarState() override;

    LibraryManager& libraryManager() const { return *arguments_.libraryManager; }
    const SidebarArguments& arguments() const { return arguments_; }

    // --- rows -------------------------------------------------------------------------------
    enum class List { samples, collections };
    Q_ENUM(List)
    // A rebuild asked for and not yet run is run first, so the rows read are never stale.
    const QList<SidebarRow>& rows(List list) const
    {
        const_cast<LibrarySidebarState*>(this)->rebuildIfRequested();
        return list == List::samples ? sampleRows_ : collectionRows_;
    }
    // At least one library is a sample library: the "Samples" list, its divider and handle exist.
    bool showsSampleLibraryArea() const;

    // --- sections and the divider ------------------------------------------------------------
    // Its section changes rebuild the rows; its height rules are this sidebar's.
    SidebarLayoutState& layoutState() const { return *layout_; }
    // The height of the "Samples" list when `available` is what the column leaves above its
    // bottom strip. Never negative.
    double sampleListHeight(double available) const;

    // --- what rows show -------------------------------------------------------------------------
    // The library is selected and no folder is: its row has the selected look.
    bool isLibraryHighlighted(const SampleLibrary& library) const;
    // The library is selected and a folder is: its row has the faint accent background.
    bool hasSelectedChild(const SampleLibrary& library) const;
    bool isFolderSelected(const QString& folderID) const;
    bool isLibraryExpanded(const SampleLibrary& library) const;
    bool isFolderExpanded(const QString& folderID) const;

    // --- gestures ----------------------------------------------------------------------------
    // A click on a library row's content: selects it and reports it (no folder) to its section.
    void clickLibraryRow(const SampleLibraryPtr& library);
    void toggleLibraryExpansion(const SampleLibrary& library);
    // A click on a folder row's content.
    void clickFolderRow(const SampleLibraryPtr& library, const FileSystemItemPtr& folder);
    void toggleFolderExpansion(const QString& folderID);
    // The second click of a double click on a folder row's content.
    void doubleClickFolderRow(const FlattenedFolder& folder);
    // The list's own selection moved (keyboard), to a library or to none.
    void changeListSelection(const SampleLibraryPtr& library);

    // --- parts ---------------------------------------------------------------------------------------
    SidebarStatusStrip& statusStrip() const { return *statusStrip_; }
    // A library row's menu commands; those that move or remove a row leave the rows rebuilt.
    LibraryRowCommands& rowCommands() const { return *rowCommands_; }
    SidebarDrops& drops() const { return *drops_; }

signals:
    // The rows were rebuilt; rows with the same keys may show other values.
    void rowsChanged();
    // Only what the rows show (selection, names, colours) changed, not the rows.
    void rowsRestyled();
    // Samples changed: these rows of the list, and no others, show other counts now.
    void rowCountsChanged(LibrarySidebarState::List list, const QList<int>& rows);
    void heightRulesChanged();
    // The row of this folder is to be centred in whichever list holds it.
    void scrollRequested(const QString& folderID);

private:
    class LibraryWatch;

    void watchLibraries();
    void rebuild();
    // The libraries' changes of one turn of the event loop (a library list and its collection
    // types; a drop's samples and then its tree) rebuild the rows once, before the frame that
    // shows them. A gesture (an expansion, a section) rebuilds them at once.
    void requestRebuild();
    void rebuildIfRequested();
    // Sample states change one by one while analysis runs: they are gathered, and then only the
    // rows whose counts moved are updated; the rows themselves stay.
    void scheduleCountsRefresh();
    void refreshCounts();
    // Counts the folders of the libraries that are not expanded, a top folder per turn of an idle
    // event loop, and builds each library's path index, so that the first expansion (a
    // related-sample jump's) finds them counted and the jump finds its sample at once.
    void startCountingAhead();
    void countAheadStep();
    void appendLibraryRows(QList<SidebarRow>& rows, const SampleLibraryPtr& library);
    // Handing a library's row or folder choice to the sidebar's callback, as its section does.
    void selectInSection(const SampleLibraryPtr& library, const FileSystemItemPtr& folder);
    void handleScrollRequest();

    SidebarArguments arguments_;
    QList<SidebarRow> sampleRows_;
    QList<SidebarRow> collectionRows_;
    // The folder rows of each list by the node they hold, made when counts first move after a
    // rebuild and dropped with the rows: only for finding the rows of the folders whose counts
    // moved, which the library's counts tell by node.
    QMultiHash<const FileSystemItem*, int> sampleFolderRows_;
    QMultiHash<const FileSystemItem*, int> collectionFolderRows_;
    // For each expanded library, its counts' revision as its folder rows last read them.
    QHash<const SampleLibrary*, quint64> countsSeen_;
    SidebarLayoutState* layout_;
    SidebarStatusStrip* statusStrip_;
    LibraryRowCommands* rowCommands_;
    SidebarDrops* drops_;
    QList<LibraryWatch*> watches_;
    QTimer countsTimer_;
    bool rebuildRequested_ = false;
    QTimer countAheadTimer_;
    // Where counting ahead goes on: the library's place in the manager's list and the top item's
    // in its tree, looked up again at each step since either may change between steps.
    qsizetype countAheadLibrary_ = 0;
    qsizetype countAheadItem_ = 0;
};
