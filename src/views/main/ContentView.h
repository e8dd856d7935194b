#pragma once

#include "audio/player/AudioOutput.h"
#include "views/sheets/SheetDialogs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ContentToolbar;
class QAction;
class SheetDialog;
class ContentViewState;
class LibraryManager;
class QSplitter;
class QStackedWidget;

// The main window's content: toolbar above a split of sidebar | detail | inspector, where the
// detail column is the browser of the selected library or, with none selected, the empty
// state; and the three window-modal sheets. Its state and rules are the ContentViewState it
// owns (with the window's player and export manager); this class only lays them out.
//
// Seams. Each column and sheet is built in one place below from the arguments the model makes
// for it (its folder's …Arguments.h), so the real one replaces its placeholder with a one-line change:
//   sidebar    LibrarySidebar      (ScreenArguments(*model_).sidebar())
//   browser    SampleBrowserView   (ScreenArguments(*model_).browser())
//   inspector  InspectorView       (ScreenArguments(*model_).inspector())
// The sheets are built the same way, from ScreenArguments(*model_).…Sheet() taken when each
// opens.
// Columns hold no reference to this view or the model: they read and write window state only
// through the bindings and callbacks in their arguments.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(LibraryManager& libraryManager, AudioOutputFactory outputFactory = {},
                         QWidget* parent = nullptr);
    ~ContentView() override;

    ContentViewState& model() const { return *model_; }

    ContentToolbar* toolbar() const { return toolbar_; }
    QSplitter* splitter() const { return splitter_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* browser() const { return browser_; }
    QWidget* emptyState() const { return emptyState_; }
    QWidget* inspector() const { return inspector_; }
    // The sheet on screen, if any.
    QDialog* exportSheet() const { return exportSheet_; }
    QDialog* newLibrarySheet() const { return newLibrarySheet_; }
    QDialog* copyToLibrarySheet() const { return copyToLibrarySheet_; }
    // The choosers and alerts of the sheets opened from now on; none: the system's own.
    void setSheetDialogs(std::optional<SheetDialogs> dialogs) { sheetDialogs_ = std::move(dialogs); }
    // Window-wide commands (Quit) that also work while a sheet has the keyboard.
    void setSheetActions(QList<QAction*> actions) { sheetActions_ = std::move(actions); }
    // The sheet whose work keeps the window open, if any.
    SheetDialog* busySheet() const;

    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 250;
    static constexpr int sidebarMaximumWidth = 350;
    static constexpr int inspectorMinimumWidth = 200;
    static constexpr int inspectorIdealWidth = 250;
    static constexpr int inspectorMaximumWidth = 300;
    // The browser's least width: its filter bar in two rows, the editor's control row with the
    // buttons that moved into its Edit menu, and the player's bar all keep their controls whole.
    static constexpr int browserMinimumWidth = 440;
    // The three columns at their least widths side by side, the inspector's included even while
    // it is hidden: the window must hold it when it comes.
    int leastWidth() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followSelectedLibrary();
    // Opens the sheet while its flag is set and closes it when the flag falls; a sheet
    // closed by the window system lowers the flag.
    void presentSheet(QPointer<QDialog>& sheet, bool presented, const std::function<QDialog*()>& make,
                      const std::function<void()>& dismissed);

    std::unique_ptr<ContentViewState> model_;
    ContentToolbar* toolbar_;
    QSplitter* splitter_;
    QWidget* sidebar_;
    QStackedWidget* detail_;
    QWidget* browser_;
    QWidget* emptyState_;
    QWidget* inspector_;
    QPointer<QDialog> exportSheet_;
    QPointer<QDialog> newLibrarySheet_;
    QPointer<QDialog> copyToLibrarySheet_;
    std::optional<SheetDialogs> sheetDialogs_;
    QList<QAction*> sheetActions_;
};
