/*
 * Provides what the journey tests share: demo audio files, a private home for settings and data,
 * starting and stopping the application, and helpers that act through mouse and keyboard events.
 * SetUp redirects the storage paths, start() then builds the application and its window, and the
 * helpers reach the views from that window. Most actions end in settle() or a wait, because views
 * update through queued events and work on other threads. Dialogs and drags, which would need a
 * person or a desktop, are replaced by scripted answers. stop() winds the work down before the
 * application is destroyed.
 */
#include "JourneyFixture.h"

#include "audio/cue/CuePointFile.h"
#include "library/manager/LibraryManager.h"
#include "library/manager/ManagerTestSupport.h"
#include "model/metadata/MetadataStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/AudioFixtures.h"
#include "support/SharedPools.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/BrowserHeader.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/common/drops/SampleDragPayload.h"
#include "views/editor/WaveformEditorView.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/inspector/sample/SampleDetailsTabView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/ContentViewState.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/sidebar/SidebarListView.h"
#include "views/main/sidebar/SidebarRowGeometry.h"
#include "views/player/FloatingPlayerView.h"
#include "views/sheets/ExportSheet.h"
#include "views/sheets/ExportSheetState.h"
#include "views/sheets/SheetDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <cstdlib>

namespace journeys {

void writeTone(const QString& path, double frequency, double seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds);
    spec.frequency = frequency;
    QString error;
    // EXPECT records a failed write but lets the caller carry on, so a broken fixture shows up
    // here first and then in whatever the test checks.
    EXPECT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
}

void writeMorphageneCard(const QString& root)
{
    writeTone(root + "/mg1.wav", 220);
    writeTone(root + "/mg2.wav", 330);
}

// Returns the absolute paths in the order written, tones first and broken files last. Files are
// numbered from 1 within each folder, while broken files keep the relative path they were given.
QStringList writeDemoLibrary(const QString& root, const QList<DemoFolder>& folders, const QStringList& broken)
{
    QStringList written;
    for (const DemoFolder& folder : folders) {
        // cleanPath removes the trailing slash left by an empty folder path, so such files land in
        // root itself.
        const QString dir = QDir::cleanPath(root + "/" + folder.path);
        for (int i = 1; i <= folder.count; ++i) {
            // The number is padded to two digits: stem "Kick" gives "Kick 07.wav" for 7 and "Kick
            // 34.wav" for 34. Tests search for these exact names.
            const QString path = dir + QStringLiteral("/%1 %2.wav").arg(folder.stem).arg(i, 2, 10, QLatin1Char('0'));
            writeTone(path, folder.frequency);
            written << path;
        }
    }
    for (const QString& relative : broken) {
        const QString path = QDir::cleanPath(root + "/" + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Plain text under a .wav name, so the file is found by its ending but cannot be decoded.
        EXPECT_TRUE(AudioFixtures::writeBytes(path, "this is not audio"));
        written << path;
    }
    return written;
}

void writeSlicedSample(const QString& path)
{
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(2.0, 44100, 2);
    spec.signal = AudioFixtures::Signal::click;
    spec.clickLength = 4000;
    spec.amplitude = 0.8f;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    ASSERT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
    QList<CuePoint> cues;
    const QStringList labels{"Kick", "Snare", "Ghost", "Crash"};
    for (int i = 0; i < labels.size(); ++i) {
        CuePoint cue;
        cue.id = quint32(i + 1);
        // Half a second apart at 44100 Hz: 0, 22050, 44100 and 66150 of 88200 frames, which makes
        // four equal slices.
        cue.sampleOffset = quint32(i * 22050);
        cue.label = labels[i];
        cues << cue;
    }
    ASSERT_FALSE(writeCuePoints(cues, path));
}

QList<DemoFolder> smallDemoFolders()
{
    return {{"Drums/Kicks", "Kick", 3, 55},      {"Drums/Snares", "Snare", 2, 196},
            {"Loops", "Break", 2, 110},          {"Textures/Field/Rain", "Rain", 2, 880},
            {"", "Lead", 1, 440}};
}

// Has to finish before start() creates the application, so that settings, support files and data
// are already directed into the test's home.
void JourneyTest::SetUp()
{
    const QString base = home();
    QDir().mkpath(base + "/data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    UserDefaults::setStoragePath(base + "/settings.ini");
    AppPaths::setApplicationSupportOverride(base + "/appsupport");
    // The store lives as long as the process; a first start begins with nothing in it. A
    // handed-down home is a later run's, in a process of its own: its store loads what is there.
    if (qEnvironmentVariableIsEmpty("CW_JOURNEY_HOME"))
        MetadataStore::shared().clearAll();
}

// Stops the application first, so that no background work is still using the store when it is
// cleared.
void JourneyTest::TearDown()
{
    stop();
    MetadataStore::shared().clearAll();
}

// CW_JOURNEY_HOME takes precedence over the fixture's own sandbox, which lets a second process
// continue with the files and settings of an earlier one.
QString JourneyTest::home() const
{
    const QString handedDown = qEnvironmentVariable("CW_JOURNEY_HOME");
    return handedDown.isEmpty() ? sandbox.root() : handedDown;
}

QString JourneyTest::homeFolder(const QString& relative) const
{
    const QString full = QDir::cleanPath(home() + "/" + relative);
    QDir().mkpath(full);
    return full;
}

// Runs a journey whose outcome has to leave the process: failures are collected, printed to stderr
// and turned into exit code 1, or 0 if there were none. std::exit ends the process right here, so
// code after the call, TearDown included, does not run.
void JourneyTest::inOwnProcess(const std::function<void()>& run)
{
    testing::TestPartResultArray results;
    {
        // The inner scope matters: the reporter collects results from every thread while it lives,
        // and normal reporting is back before the results are read.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        run();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        // ++failures sits in the condition and is never zero there, so it counts and prints
        // exactly the failed results and passes over the others.
        if (result.failed() && ++failures)
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                         result.message());
    }
    std::exit(failures ? 1 : 0);
}

void JourneyTest::start()
{
    app = std::make_unique<CratewrightApp>();
    window = app->openMainWindow();
    // Installed before the window is shown, so that no real folder dialog can open. The lambda
    // reads chooseFolder at each call, which lets a test set the answer later.
    content()->model().libraryRequests().setFolderChooser([this](const QString&, const QString&) { return chooseFolder; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
}

void JourneyTest::stop()
{
    // TearDown calls this too, so a test that has already stopped the application, or never
    // started it, ends up here with nothing to do.
    if (!app)
        return;
    LibraryManager& manager = app->libraryManager();
    // The order counts: background work is stopped and the manager finishes, then the shared pools
    // run dry, and settle() delivers what they queued while its receivers still exist. Only then
    // is the application destroyed; the last settle() handles events posted on the way out.
    managertest::stopBackgroundWork(manager);
    manager.finishForQuit();
    waitForSharedPools();
    settle();
    app.reset();
    settle();
}

void JourneyTest::quitFromMenu()
{
    QAction* quit = nullptr;
    for (QAction* action : window->findChild<QMenu*>("applicationMenu")->actions())
        if (action->text() == "Quit Cratewright")
            quit = action;
    ASSERT_NE(quit, nullptr);
    // Queued rather than triggered now, because a quit request has effect only on a running event
    // loop, and that starts with exec() below.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    // Turns a hang into a failure: after 30 seconds the loop ends with code 1, where a normal quit
    // gives 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0) << "the application did not quit";
}

ContentView* JourneyTest::content() const { return window->contentView(); }

// The content view hands out general widgets, so these accessors cast to the concrete class.
// qobject_cast gives null for another type, and the accessors below that go through browser() need
// it to be there.
LibrarySidebar* JourneyTest::sidebar() const { return qobject_cast<LibrarySidebar*>(content()->sidebar()); }

SampleBrowserView* JourneyTest::browser() const { return qobject_cast<SampleBrowserView*>(content()->browser()); }

FloatingPlayerView* JourneyTest::player() const { return qobject_cast<FloatingPlayerView*>(browser()->player()); }

// Null both without a player and while the player has no editor, so callers can poll it.
WaveformEditorView* JourneyTest::playerEditor() const
{
    FloatingPlayerView* panel = player();
    return panel ? qobject_cast<WaveformEditorView*>(panel->editor()) : nullptr;
}

BrowserListView* JourneyTest::list() const { return browser()->list(); }

FilterBar* JourneyTest::filterBar() const { return browser()->header()->filterBar(); }

MetadataEditorView* JourneyTest::metadataEditor() const
{
    // Hidden editors are found as well, and a visible one may still be loading. Requiring both
    // conditions means the caller gets an editor that can be typed into.
    for (MetadataEditorView* editor : content()->inspector()->findChildren<MetadataEditorView*>())
        if (editor->isVisible() && editor->model()->isLoaded())
            return editor;
    return nullptr;
}

SampleDetailsTabView* JourneyTest::sampleDetails() const
{
    for (SampleDetailsTabView* details : content()->inspector()->findChildren<SampleDetailsTabView*>())
        if (details->isVisible())
            return details;
    return nullptr;
}

// Searches the audio section before the analysis section and returns the first row with that
// label. An empty string can mean no details view, a hidden section or an unknown label.
QString JourneyTest::inspectorValue(const QString& label) const
{
    SampleDetailsTabView* details = sampleDetails();
    if (!details)
        return {};
    for (InspectorSection* section : {details->audioSection(), details->analysisSection()}) {
        if (!section->isVisible())
            continue;
        // The static_cast relies on these two sections holding nothing but StatRow widgets; a row
        // of another kind would be read as the wrong type.
        for (QWidget* row : section->rowWidgets())
            if (auto* stat = static_cast<StatRow*>(row); stat->label() == label)
                return stat->value();
    }
    return {};
}

// Returns the first library with that name, or null, which is what tests poll for after adding a
// folder. It needs a started application.
SampleLibraryPtr JourneyTest::library(const QString& name) const
{
    for (const SampleLibraryPtr& each : app->libraryManager().libraries())
        if (each->name() == name)
            return each;
    return nullptr;
}

void JourneyTest::addFirstFolder(const QString& folder)
{
    chooseFolder = folder;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    // The library is expected to carry the last part of the path as its name, so a folder ending
    // in /Sounds is awaited as "Sounds".
    const QString name = QFileInfo(folder).fileName();
    ASSERT_TRUE(waitFor([&] { return library(name) != nullptr; })) << name.toStdString();
    waitUntilSettled();
}

// Covers all libraries, unlike a check of a single scan, plus the analysis and waveform work they
// share. The first idle moment ends the wait, so the work must have begun before the call;
// refresh-like helpers wait for a sign of that first.
void JourneyTest::waitUntilSettled(int timeoutMs)
{
    LibraryManager& manager = app->libraryManager();
    const bool settled = QTest::qWaitFor(
        [&] {
            for (const SampleLibraryPtr& each : manager.libraries())
                if (each->isScanning())
                    return false;
            return !manager.analysisScheduler().backgroundAnalysisTask() && !manager.isPrecachingWaveforms()
                   && !manager.waveformPrecacher().isLookingUpWaveforms();
        },
        timeoutMs);
    ASSERT_TRUE(settled) << "the libraries did not settle";
    settle();
}

// Events are processed between checks, so queued results can arrive while waiting. A timeout just
// returns false, and it is up to the caller to assert on it.
bool JourneyTest::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void JourneyTest::settle()
{
    // Handling one event often posts another, for instance a model change followed by a layout, so
    // a few rounds are made. Work still running on other threads is not waited for.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void JourneyTest::answerSheets(std::function<std::optional<QString>(const QString&, const QString&)> chooseCard,
                               const std::optional<QString>& saveAt)
{
    SheetDialogs dialogs;
    dialogs.chooseFolder = std::move(chooseCard);
    // saveAt is captured by value because the answer is asked for after this function has
    // returned.
    dialogs.chooseSaveLocation = [saveAt](const SheetDialogs::SaveRequest&) { return saveAt; };
    // Warnings are collected as "message: details" for the test to inspect; a real message box
    // would block the run.
    dialogs.warn = [this](const QString& message, const QString& details) { alerts << message + ": " + details; };
    dialogs.revealFolder = [](const QString&) {};
    content()->setSheetDialogs(dialogs);
}

// Plays the whole export: the toolbar button, the card choice, the confirmation, then the wait for
// an end. The answers are installed before the sheet opens. Null means that no sheet appeared.
ExportSheet* JourneyTest::exportTo(const QString& card)
{
    answerSheets([card](const QString&, const QString&) { return std::optional<QString>(card); });
    QWidget* exportButton = content()->toolbar()->widgetForAction(content()->toolbar()->exportAction());
    EXPECT_TRUE(exportButton && exportButton->isVisible());
    QTest::mouseClick(exportButton, Qt::LeftButton);
    auto* sheet = qobject_cast<ExportSheet*>(content()->exportSheet());
    // The sheet is fetched again on each pass, since it may not exist yet right after the click.
    EXPECT_TRUE(waitFor([&] { return (sheet = qobject_cast<ExportSheet*>(content()->exportSheet())) && sheet->isVisible(); }));
    if (!sheet)
        return nullptr;
    QTest::mouseClick(sheet->findChild<QPushButton*>("selectCardButton"), Qt::LeftButton);
    settle();
    QTest::mouseClick(sheet->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // An error ends the wait just as a result does, so callers must look at the sheet's state to
    // learn which it was.
    EXPECT_TRUE(waitFor(
        [&] {
            return (sheet->state().exportResult() || sheet->state().exportError()) && !sheet->state().isExporting();
        },
        30000));
    settle();
    return sheet;
}

// Reports no failure when nothing matches, which suits polling; button() below is the variant that
// records one.
QPushButton* JourneyTest::shownButton(QWidget* sheet, const QString& text)
{
    for (QPushButton* each : sheet->findChildren<QPushButton*>())
        if (each->text() == text && each->isVisible())
            return each;
    return nullptr;
}

QPushButton* JourneyTest::button(QWidget* sheet, const QString& text)
{
    QPushButton* found = shownButton(sheet, text);
    EXPECT_TRUE(found) << "no button " << text.toStdString();
    return found;
}

// Drops the sample on the library's own row, then goes through the sheet that opens. The
// appearance of "Done" marks the end of the copying, and true is returned once the sheet is gone.
// A step that times out returns false.
bool JourneyTest::copyByDragging(const QString& name, const SampleLibraryPtr& library)
{
    dragRowToSidebar(name, library, rowKey(library));
    QDialog* copy = nullptr;
    if (!waitFor([&] { return (copy = content()->copyToLibrarySheet()) && copy->isVisible(); }))
        return false;
    QTest::mouseClick(button(copy, "Copy"), Qt::LeftButton);
    if (!waitFor([&] { return shownButton(copy, "Done") != nullptr; }, 30000))
        return false;
    QTest::mouseClick(button(copy, "Done"), Qt::LeftButton);
    return waitFor([&] { return !content()->copyToLibrarySheet(); });
}

// Has to produce the same text as the sidebar model's own keys, because rowOfKey finds rows by it.
QString JourneyTest::rowKey(const SampleLibraryPtr& library)
{
    return "library:" + library->id().toString(QUuid::WithoutBraces);
}

// For the folder "Drums/Kicks" the key is "folder:", the library's id, a colon, the library's url
// and then "/Drums/Kicks".
QString JourneyTest::rowKey(const SampleLibraryPtr& library, const QString& relativeFolder)
{
    return "folder:" + library->id().toString(QUuid::WithoutBraces) + ":" + library->url() + "/" + relativeFolder;
}

SidebarListView* JourneyTest::sidebarListOf(const SampleLibraryPtr& library) const
{
    for (SidebarListView* each : {sidebar()->sampleList(), sidebar()->collectionList()})
        if (each->listModel()->rowOfKey(rowKey(library)) >= 0)
            return each;
    // Records the failure but still returns a list, so callers can go on without a null check;
    // their own row lookup then finds nothing.
    ADD_FAILURE() << "the sidebar does not list " << library->name().toStdString();
    return sidebar()->collectionList();
}

bool JourneyTest::sidebarShows(const QString& key) const
{
    // Also asks whether the list is visible, and records no failure, so a test can poll it until
    // the row appears.
    for (SidebarListView* each : {sidebar()->sampleList(), sidebar()->collectionList()})
        if (each->isVisible() && each->listModel()->rowOfKey(key) >= 0)
            return true;
    return false;
}

StatusCounts JourneyTest::sidebarCounts(const SampleLibraryPtr& library, const QString& key) const
{
    SidebarListView* list = sidebarListOf(library);
    const int row = list->listModel()->rowOfKey(key);
    if (row < 0)
        return {};
    const SidebarRow& shown = list->listModel()->row(row);
    // Folder rows carry their counts in a different member than the other rows, so the kind
    // decides where to read.
    return shown.kind == SidebarRow::Kind::folder ? shown.folder.stats : shown.counts;
}

namespace {

// Works out where the parts of a row lie from the rectangle, font and row data of the list, so
// clicks can aim at the text or the chevron. The streamed list of keys is built just when the
// check fails.
SidebarRowGeometry sidebarRowGeometry(SidebarListView* list, const QString& key)
{
    const int row = list->listModel()->rowOfKey(key);
    EXPECT_GE(row, 0) << "no sidebar row " << key.toStdString() << " among "
                      << [list] {
                             QStringList keys;
                             for (int i = 0; i < list->listModel()->rowCount(); ++i)
                                 keys << list->listModel()->row(i).key();
                             return keys.join(", ").toStdString();
                         }();
    if (row < 0)
        return {};
    return rowGeometry(list->rowRect(row), list->font(), list->listModel()->row(row));
}

} // namespace

void JourneyTest::clickSidebarRow(const SampleLibraryPtr& library, const QString& key)
{
    SidebarListView* list = sidebarListOf(library);
    // Aims at the content area, because a click on the chevron is a different action, covered by
    // the next method.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, sidebarRowGeometry(list, key).content.center());
    settle();
}

void JourneyTest::clickSidebarChevron(const SampleLibraryPtr& library, const QString& key)
{
    SidebarListView* list = sidebarListOf(library);
    const SidebarRowGeometry geometry = sidebarRowGeometry(list, key);
    // A row without a chevron has no place to click, so the test stops here instead of clicking
    // somewhere arbitrary.
    ASSERT_TRUE(geometry.hasDisclosure) << key.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, geometry.disclosure.center());
    settle();
}

QStringList JourneyTest::listed() const
{
    QStringList names;
    // A hidden list may still have rows in its model; to the user nothing is listed, so the result
    // is empty.
    if (!list()->isVisible())
        return names;
    for (int row = 0; row < list()->itemModel()->rowCount(); ++row)
        names << list()->itemModel()->index(row).data().toString();
    return names;
}

QStringList JourneyTest::listedSamples() const
{
    QStringList names;
    if (!list()->isVisible())
        return names;
    // Folder rows have no sample and are skipped, so comparing this with listed() shows whether
    // folders are in view.
    for (int row = 0; row < list()->itemModel()->rowCount(); ++row)
        if (list()->itemModel()->row(row).sample())
            names << list()->itemModel()->index(row).data().toString();
    return names;
}

void JourneyTest::clickRow(const QString& name, Qt::KeyboardModifiers modifiers)
{
    // Rows may still come and go (folders opening after a search): find the row only once the
    // list has taken its place, and again after scrolling to it.
    settle();
    const auto rowOf = [&] { return int(listed().indexOf(name)); };
    if (rowOf() < 0) {
        ADD_FAILURE() << "no row " << name.toStdString() << " in " << listed().join(", ").toStdString();
        return;
    }
    // rowRect is relative to the visible part of the list, so a row further down must be scrolled
    // into view before its centre can be clicked.
    list()->scrollTo(list()->itemModel()->index(rowOf()));
    settle();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->rowRect(rowOf()).center());
    settle();
}

void JourneyTest::search(const QString& text)
{
    QLineEdit* field = filterBar()->searchField();
    QTest::mouseClick(field, Qt::LeftButton);
    // Select all and Backspace empty the field first, so a new search replaces the last one.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    // The list is filtered as the text changes (the pause after typing only opens folders).
    const bool followed = QTest::qWaitFor(
        [&] {
            // Looks at sample rows only, since a folder may stay for the samples inside it. The
            // check shows that no wrong name is left, not that all matches have arrived, and an
            // empty list passes; tests wait for the expected names themselves.
            for (const QString& name : listedSamples())
                if (!name.contains(text, Qt::CaseInsensitive))
                    return false;
            return true;
        },
        5000);
    EXPECT_TRUE(followed) << "the list did not follow the search for " << text.toStdString();
}

void JourneyTest::chooseFromMenu(QToolButton* button, const QString& item,
                                 const std::function<void(QMenu*)>& whileOpen)
{
    SCOPED_TRACE("the menu of " + button->objectName().toStdString());
    chooseFromPopup([button] { QTest::mouseClick(button, Qt::LeftButton); }, item, whileOpen);
}

// Opens a menu and clicks the item with that text. open() may not return until the menu closes, so
// a timer started beforehand does the clicking. whileOpen, if given, sees the menu before the
// click.
void JourneyTest::chooseFromPopup(const std::function<void()>& open, const QString& item,
                                  const std::function<void(QMenu*)>& whileOpen)
{
    bool chosen = false;
    // The menu may run its own loop once open: find it and click the item from inside that loop.
    QPointer<QTimer> poll = new QTimer(qApp);
    // The lambda refers to locals of this function, so the timer must be gone before the function
    // returns; the delete at the end sees to that.
    QObject::connect(poll, &QTimer::timeout, poll, [poll = poll.data(), item, &chosen, &whileOpen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before anything else is done with the menu, because the callback or the click
        // may process events and the timer would fire again in the middle.
        poll->stop();
        if (whileOpen)
            whileOpen(menu);
        for (QAction* action : menu->actions()) {
            // A count may follow the text after a tab.
            if (action->text().section(QLatin1Char('\t'), 0, 0) == item && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                chosen = true;
                break;
            }
        }
        // Without a match the menu has to be closed, or a blocking open() would not come back.
        if (!chosen)
            menu->close();
        poll->deleteLater();
    });
    poll->start(20);
    open();
    // Matters for menus that open without blocking: open() has returned and the timer still needs
    // events to fire. The wait ends early when the timer has deleted itself after finding no item.
    if (!chosen && poll)
        (void)QTest::qWaitFor([&] { return chosen || !poll; }, 5000);
    // The QPointer is null if the timer is already gone, and deleting null does nothing.
    delete poll.data();
    EXPECT_TRUE(chosen) << "no item " << item.toStdString() << " in the menu";
    settle();
}

void JourneyTest::rowMenu(const QString& name, const QString& item)
{
    int row = -1;
    // Runs through all rows, so with equal names the last one is taken, whereas clickRow takes the
    // first.
    for (int i = 0; i < list()->itemModel()->rowCount(); ++i)
        if (list()->itemModel()->index(i).data().toString() == name)
            row = i;
    ASSERT_GE(row, 0) << name.toStdString();
    rowMenu(row, item);
}

void JourneyTest::rowMenu(int row, const QString& item)
{
    const QPoint at = list()->rowRect(row).center();
    chooseFromPopup(
        [&] {
            // Sent directly to the viewport with the local and the global position. sendEvent
            // returns after the handler does, so a menu that runs its own loop is served by the
            // timer in chooseFromPopup.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list()->viewport(), &event);
        },
        item);
}

// The question must already be open; the button is found by its text, so other buttons in the box
// are left alone.
void JourneyTest::confirmDelete()
{
    QMessageBox* alert = browser()->deleteAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    for (QAbstractButton* each : alert->buttons())
        if (each->text() == "Delete")
            QTest::mouseClick(each, Qt::LeftButton);
}

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    // The event names two things: the button that changed, which is none for a move, and the
    // buttons held afterwards, which the caller passes. A release therefore comes with Left as the
    // changed button and none held.
    QMouseEvent event(type, QPointF(local), widget->mapTo(widget->window(), QPointF(local)),
                      widget->mapToGlobal(QPointF(local)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void JourneyTest::dragRowToSidebar(const QString& name, const SampleLibraryPtr& library, const QString& key)
{
    int row = -1;
    for (int i = 0; i < list()->itemModel()->rowCount(); ++i)
        if (list()->itemModel()->index(i).data().toString() == name)
            row = i;
    ASSERT_GE(row, 0) << "no row " << name.toStdString();
    SidebarListView* target = sidebarListOf(library);
    const int targetRow = target->listModel()->rowOfKey(key);
    ASSERT_GE(targetRow, 0) << key.toStdString();
    const QPoint at = target->rowRect(targetRow).center();

    // The offscreen platform ends a drag at once; here the drag's own payload travels to the row.
    bool dropped = false;
    // Takes the place of the drag's own loop and plays enter, move and drop against the sidebar.
    // It refers to locals of this function, so it is removed again below.
    SampleDragPayload::setRunner([&](QDrag& drag, Qt::DropActions offered) {
        QDragEnterEvent enter(at, offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        QDragMoveEvent move(at, offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &move);
        // A refused move ends the drag without a drop, as it would for a user, and dropped stays
        // false.
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(at, offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &drop);
        dropped = drop.isAccepted();
        return dropped ? drop.dropAction() : Qt::IgnoreAction;
    });
    const QPoint start = list()->rowRect(row).center();
    sendMouse(list()->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
    // 20 pixels is more than Qt's default start distance of 10, so the list treats the move as a
    // drag and not as a shaky click.
    sendMouse(list()->viewport(), QEvent::MouseMove, start + QPoint(20, 0), Qt::LeftButton);
    sendMouse(list()->viewport(), QEvent::MouseButtonRelease, start + QPoint(20, 0), Qt::NoButton);
    SampleDragPayload::setRunner({});
    EXPECT_TRUE(dropped) << "the sidebar row did not take the drop";
    settle();
}

// The name must not be part of another sample's name, because exactly one match is expected: "Kick
// 07" works, "Kick" among several kicks does not. The search text and the hidden folders stay in
// place afterwards. Null comes with a recorded failure.
MetadataEditorView* JourneyTest::inspectSample(const QString& name)
{
    search(name);
    // The toggle is clicked just when folders are still shown, since a second click would bring
    // them back.
    if (!browser()->model().filter().hideFolders()) {
        QTest::mouseClick(filterBar()->hideFoldersToggle(), Qt::LeftButton);
        settle();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return listedSamples() == QStringList{name}; }, 5000))
        << "searching " << name.toStdString() << " lists " << listed().join(", ").toStdString();
    clickRow(name);
    MetadataEditorView* editor = nullptr;
    // The editor appears and loads after the click, so it is polled until metadataEditor() finds
    // one that is ready.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (editor = metadataEditor()) != nullptr; }, 10000))
        << "no metadata editor for " << name.toStdString();
    return editor;
}

} // namespace journeys
