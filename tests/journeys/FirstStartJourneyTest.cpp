/*
 * Drives the running application through one long session: an empty window, a folder of 200 files
 * added with a click, the background work that follows, then the search, status and tag filters.
 * The steps build on each other, because the library, the tags, the search text and the filter
 * settings stay as the step before left them. Scanning and analysis run while the test goes on, so
 * list and badge contents are mostly polled with waitFor instead of being read once. The expected
 * numbers follow from the demo library written at the start.
 */
#include "JourneyFixture.h"

#include "library/manager/LibraryManager.h"
#include "views/browser/ContentPlaceholderView.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/sidebar/SidebarStatusRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace first_start_journey_test {
namespace {

using namespace journeys;

// 200 samples in nested folders, four of them broken.
QList<DemoFolder> twoHundredSamples()
{
    // The counts add up to 34 + 34 + 33 + 33 + 33 + 29 = 196 readable files. With the four in
    // brokenFiles that makes the 200 paths asserted first, and later the 196 valid and 4 invalid
    // samples in the badges.
    return {{"Drums/Kicks", "Kick", 34, 55},      {"Drums/Snares", "Snare", 34, 196},
            {"Drums/Hats", "Hat", 33, 1760},      {"Loops/Breaks", "Break", 33, 110},
            {"Loops/Pads/Warm", "Pad", 33, 220},  {"Textures/Field/Rain", "Rain", 29, 880}};
}

const QStringList brokenFiles{"Textures/Glitch/Glitch 1.wav", "Textures/Glitch/Glitch 2.wav",
                              "Textures/Glitch/Glitch 3.wav", "Textures/Glitch/Glitch 4.wav"};

class FirstStartJourneyTest : public JourneyTest {};

TEST_F(FirstStartJourneyTest, AddAFolderWatchItSettleThenNarrowTheList)
{
    const QString root = homeFolder("Sounds");
    ASSERT_EQ(writeDemoLibrary(root, twoHundredSamples(), brokenFiles).size(), 200);

    start();
    // The empty state, and nothing in the sidebar.
    ASSERT_TRUE(content()->emptyState()->isVisible());
    EXPECT_EQ(content()->emptyState()->findChild<QLabel*>("emptyStateTitle")->text(), "No Library Selected");
    EXPECT_FALSE(content()->browser()->isVisible());
    auto* addFolder = content()->emptyState()->findChild<QPushButton*>("addFolder");
    ASSERT_TRUE(addFolder && addFolder->isVisible());
    EXPECT_EQ(addFolder->text(), "Add Folder");

    // The chooser installed by start() reads chooseFolder at the moment it is called, so the path
    // has to be set before the click.
    chooseFolder = root;
    QTest::mouseClick(addFolder, Qt::LeftButton);
    // Waits just until the library exists. addFirstFolder would also wait for the work to finish,
    // and the busy state watched below would be over by then.
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }, 10000));
    const SampleLibraryPtr sounds = library("Sounds");
    EXPECT_TRUE(sounds->isMasterLibrary()) << "the first folder becomes the sample library";
    EXPECT_TRUE(waitFor([&] { return content()->browser()->isVisible(); }));
    EXPECT_FALSE(content()->emptyState()->isVisible());
    EXPECT_EQ(content()->toolbar()->titleLabel()->text(), "Sounds");
    // The sidebar lists it by the next frame.
    ASSERT_TRUE(waitFor([&] { return sidebarShows(rowKey(sounds)); }));

    // While the scan, analysis and waveform caching run, the window says so; then it settles
    // with every sample's verdict in the library row's badges.
    QStringList statusShown;
    int mostUnanalyzed = 0;
    // Runs on every poll because the busy state is gone once the work is done: it keeps each
    // distinct status text once and the highest pending count seen so far.
    const auto watch = [&] {
        const auto& strip = sidebar()->statusRow()->shown();
        if (sidebar()->statusRow()->isVisible() && !strip.detail.isEmpty() && !statusShown.contains(strip.detail))
            statusShown << strip.detail;
        mostUnanalyzed = std::max(mostUnanalyzed, sidebarCounts(sounds, rowKey(sounds)).pending);
    };
    const bool settled = QTest::qWaitFor(
        [&] {
            watch();
            return !sounds->isScanning() && !app->libraryManager().analysisScheduler().backgroundAnalysisTask()
                && !app->libraryManager().isPrecachingWaveforms()
                && !app->libraryManager().waveformPrecacher().isLookingUpWaveforms();
        },
        120000);
    ASSERT_TRUE(settled);
    settle();
    EXPECT_GT(mostUnanalyzed, 0) << "the badges showed the samples still to analyse";
    EXPECT_FALSE(statusShown.isEmpty()) << "the sidebar's status row showed the work";
    EXPECT_FALSE(sidebar()->statusRow()->isVisible()) << "and hides once it is done";
    // The badges are recounted off the main thread after the last result.
    EXPECT_TRUE(waitFor([&] { return sidebarCounts(sounds, rowKey(sounds)).pending == 0; }));
    const StatusCounts counts = sidebarCounts(sounds, rowKey(sounds));
    EXPECT_EQ(counts.valid, 196);
    EXPECT_EQ(counts.needsConversion, 0);
    EXPECT_EQ(counts.invalid, 4);
    EXPECT_EQ(counts.pending, 0);
    EXPECT_EQ(listed(), (QStringList{"Drums", "Loops", "Textures"}));

    // Search narrows the tree; with folders hidden the matches stand in a flat list.
    search("rain 0");
    QTest::mouseClick(filterBar()->hideFoldersToggle(), Qt::LeftButton);
    // "rain 0" fits Rain 01 to Rain 09, so 9 of the 29 files; from Rain 10 on the digit after the
    // space is another. search() is already satisfied by a list that is still empty, which is why
    // the count is polled here.
    EXPECT_TRUE(waitFor([&] { return listedSamples().size() == 9; })) << listed().join(", ").toStdString();
    EXPECT_EQ(listed(), listedSamples()) << "no folder rows in the flat list";
    search("Pad");
    EXPECT_TRUE(waitFor([&] { return listedSamples().size() == 33; })) << listed().join(", ").toStdString();
    search("nothing like this");
    // With no rows left search() has no name to object to, so the placeholder is what proves that
    // the search took effect.
    EXPECT_TRUE(waitFor([&] { return browser()->placeholder()->isVisible(); }));
    QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
    settle();

    // The status filter: only the broken files are invalid.
    chooseFromMenu(filterBar()->statusChip(), "Invalid");
    const QStringList glitches{"Glitch 1", "Glitch 2", "Glitch 3", "Glitch 4"};
    // Folders stay in the tree while no other filter is on: only those leading to broken files.
    const auto open = [&](const QString& folder) {
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list()->rowRect(listed().indexOf(folder)).center());
        settle();
    };
    // value(0) gives an empty string for an empty list, so the poll can also run while no row is
    // there.
    ASSERT_TRUE(waitFor([&] { return listed().value(0) == "Textures"; })) << listed().join(", ").toStdString();
    if (!listed().contains("Glitch"))
        open("Textures");
    // Textures/Field is missing from the tree because the Rain files below it are readable.
    EXPECT_EQ(listed(), (QStringList{"Textures", "Glitch"}));
    open("Glitch");
    EXPECT_TRUE(waitFor([&] { return listedSamples() == glitches; })) << listed().join(", ").toStdString();
    chooseFromMenu(filterBar()->statusChip(), "All");

    // Tag two samples in the inspector; the tag filter then lists just those.
    for (const QString& name : {QStringLiteral("Kick 07"), QStringLiteral("Hat 12")}) {
        MetadataEditorView* editor = inspectSample(name);
        ASSERT_TRUE(editor);
        // Typed with a capital but looked up as "keeper" in the tag menu below. chooseFromMenu
        // compares case-sensitively, so the lower-case form is part of what is checked.
        QTest::keyClicks(editor->tagField(), "Keeper");
        QTest::keyClick(editor->tagField(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return editor->model()->isIdle(); }, 5000));
    }
    // The search field still holds "Hat 12" from the last inspectSample, which would keep Kick 07
    // out of the tag filter's result.
    QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
    settle();
    chooseFromMenu(filterBar()->tagsChip(), "keeper");
    EXPECT_TRUE(waitFor([&] { return listedSamples() == QStringList{"Hat 12", "Kick 07"}; }))
        << listed().join(", ").toStdString();
    EXPECT_TRUE(filterBar()->tagsChip()->isChipActive());
    // One tag is chosen although two samples carry it: the chip counts tags, not matches.
    EXPECT_EQ(filterBar()->tagsChip()->chipCount(), 1);
    // Search and tag together narrow further.
    search("kick");
    EXPECT_TRUE(waitFor([&] { return listedSamples() == QStringList{"Kick 07"}; })) << listed().join(", ").toStdString();
}

} // namespace
} // namespace first_start_journey_test
