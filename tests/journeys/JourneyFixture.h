#pragma once

#include "app/CratewrightApp.h"
#include "model/library/SampleLibrary.h"
#include "support/QStringPrinting.h"
#include "support/TestSandbox.h"
#include "views/main/sidebar/FlattenedFolder.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

class BrowserListView;
class ContentView;
class ExportSheet;
class FloatingPlayerView;
class FilterBar;
class LibrarySidebar;
class MetadataEditorView;
class QMenu;
class QPushButton;
class QToolButton;
class SampleBrowserView;
class SampleDetailsTabView;
class SidebarListView;
class WaveformEditorView;

namespace journeys {

// One folder of a generated library: `count` short sines named "<stem> NN.wav".
struct DemoFolder {
    QString path; // relative to the library's root
    QString stem;
    int count = 1;
    double frequency = 440;
};

// A short mono sine at `path` (folders made as needed).
void writeTone(const QString& path, double frequency = 440, double seconds = 0.05);

// A folder the Morphagene rules recognise: reels "mg1.wav" and "mg2.wav" at its root.
void writeMorphageneCard(const QString& root);

// Writes real audio files (and, for each name in `broken`, a ".wav" that holds no audio) under
// `root`. Returns the paths written, audio first.
QStringList writeDemoLibrary(const QString& root, const QList<DemoFolder>& folders, const QStringList& broken = {});

// A two-second stereo loop with four labelled cue points, for slices.
void writeSlicedSample(const QString& path);

// The folders of a small library with something of each kind: nested folders, tones at several
// pitches, two broken files.
QList<DemoFolder> smallDemoFolders();

// The whole application as a user meets it: the real application object and its main window,
// offscreen, over settings, support files and Trash in a folder of its own (empty at first),
// driven through the window with QTest input. Folder choosers are the one thing answered by the
// test: `chooseFolder` names what the user would pick.
class JourneyTest : public testing::Test {
protected:
    TestSandbox sandbox;
    std::unique_ptr<CratewrightApp> app;
    QPointer<MainWindow> window;
    // What the next folder chooser returns; none cancels it.
    std::optional<QString> chooseFolder;
    // The sheets' alerts, "message: details".
    QStringList alerts;

    void SetUp() override;
    void TearDown() override;

    // Where settings, support files and Trash live: the sandbox, or the folder a parent test
    // process handed down for a restart (CW_JOURNEY_HOME).
    QString home() const;
    // A folder under home(), made if missing.
    QString homeFolder(const QString& relative) const;

    // Runs one run of the application in this (forked) process and ends the process with its
    // verdict: for a restart, each run a process of its own as in use, under EXPECT_EXIT. A
    // death test's process reports no failures itself: they go to standard error, which the
    // parent shows.
    [[noreturn]] void inOwnProcess(const std::function<void()>& run);

    // Starts the application and opens its window at the default size.
    void start();
    // Ends background work the way quitting does and closes the application (not the process).
    void stop();
    // Quits through the application menu as the user does: the event loop runs and ends.
    void quitFromMenu();

    ContentView* content() const;
    LibrarySidebar* sidebar() const;
    SampleBrowserView* browser() const;
    // The player panel over the browser and the editor it expands into; null while none shows.
    FloatingPlayerView* player() const;
    WaveformEditorView* playerEditor() const;
    BrowserListView* list() const;
    FilterBar* filterBar() const;
    // The inspector's editor of one sample's metadata, once it has loaded; null when none shows.
    MetadataEditorView* metadataEditor() const;
    // The inspector's details of one sample; null when none shows.
    SampleDetailsTabView* sampleDetails() const;
    // The value the sample inspector shows beside a label ("Duration", "Cue Points"); empty when
    // it shows none.
    QString inspectorValue(const QString& label) const;
    SampleLibraryPtr library(const QString& name) const;

    // Adds the folder through the empty window's "Add Folder" (the first one becomes the sample
    // library) and waits until it has settled.
    void addFirstFolder(const QString& folder);
    // Waits until no library scans, analyses or makes waveforms.
    void waitUntilSettled(int timeoutMs = 60000);
    // Runs the event loop until the condition holds; false at the time-out.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Lets posted events and queued tasks run.
    static void settle();

    // --- sheets ----------------------------------------------------------------------------------
    // The sheets' folder chooser answers with `chooseCard`, their save panel with `saveAt`; alerts
    // are collected.
    void answerSheets(std::function<std::optional<QString>(const QString&, const QString&)> chooseCard,
                      const std::optional<QString>& saveAt = std::nullopt);
    // Exports the selection to `card` through the toolbar's Export and the sheet; returns the
    // sheet once the export has finished.
    ExportSheet* exportTo(const QString& card);
    // The visible button with the text, or none.
    static QPushButton* shownButton(QWidget* sheet, const QString& text);
    // The same, failing the test when there is none.
    static QPushButton* button(QWidget* sheet, const QString& text);

    // --- the sidebar -----------------------------------------------------------------------------
    static QString rowKey(const SampleLibraryPtr& library);
    static QString rowKey(const SampleLibraryPtr& library, const QString& relativeFolder);
    SidebarListView* sidebarListOf(const SampleLibraryPtr& library) const;
    // Whether the row shows now.
    bool sidebarShows(const QString& key) const;
    // The badges' counts of a library or folder row as the sidebar shows them.
    StatusCounts sidebarCounts(const SampleLibraryPtr& library, const QString& key) const;
    void clickSidebarRow(const SampleLibraryPtr& library, const QString& key);
    void clickSidebarChevron(const SampleLibraryPtr& library, const QString& key);

    // --- the browser -----------------------------------------------------------------------------
    // The names in the list from the top; empty while the list is hidden.
    QStringList listed() const;
    // Only the sample rows' names.
    QStringList listedSamples() const;
    void clickRow(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Replaces the search text by typing, and waits for the list to follow it.
    void search(const QString& text);
    // Opens the menu behind the button (a filter chip, the add menu) and clicks its item.
    // `whileOpen` sees the open menu first.
    static void chooseFromMenu(QToolButton* button, const QString& item,
                               const std::function<void(QMenu*)>& whileOpen = {});
    // Drags the row (with the selection it belongs to) from the list and drops it on the
    // sidebar's row `key`, as the pointer would: the drag starts from a press and a move on the
    // row, and the drop lands where the row is drawn.
    void dragRowToSidebar(const QString& name, const SampleLibraryPtr& library, const QString& key);
    // Drags the row onto the library's sidebar row as above, copies with the copy sheet's
    // choices as they stand and closes the sheet; false when a step does not come.
    bool copyByDragging(const QString& name, const SampleLibraryPtr& library);
    // Runs `open`, which brings up a menu, and clicks the menu's item.
    static void chooseFromPopup(const std::function<void()>& open, const QString& item,
                                const std::function<void(QMenu*)>& whileOpen = {});
    // Opens the row's context menu as a right click would and chooses the item.
    void rowMenu(const QString& name, const QString& item);
    void rowMenu(int row, const QString& item);
    // Answers the open delete alert with Delete.
    void confirmDelete();
    // Shows the sample alone in a flat list (search by its name with folders hidden), selects it
    // and waits for its metadata editor.
    MetadataEditorView* inspectSample(const QString& name);
};

} // namespace journeys
