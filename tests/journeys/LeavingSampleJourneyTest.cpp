#include "JourneyFixture.h"

#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/rows/RenameEditor.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/inspector/InspectorView.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/library/FolderInspector.h"
#include "views/inspector/library/LibraryInspector.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorState.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorView.h"
#include "views/inspector/sample/InspectorTabBar.h"
#include "views/inspector/sample/MultipleSamplesInspector.h"
#include "views/inspector/sample/SampleDetailsTabView.h"
#include "views/inspector/sample/SampleInspector.h"
#include "views/inspector/sample/SampleInspectorState.h"
#include "views/inspector/sample/SampleUsageState.h"
#include "views/inspector/sample/SampleUsageTabView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"
#include "views/player/TransportBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace leaving_sample_journey_test {
namespace {

using namespace journeys;

// How the shown file leaves its place: deleted behind the program's back and found by Refresh, or
// with its folder from the folder's menu; renamed from its row's menu; or dragged, alone or with
// its folder, onto another folder in the sidebar.
enum class Change { deletedOutside, folderDeleted, renamed, movedByDrag, folderMovedByDrag };

// What each view that shows a sample shows of it, as paths inside the library (empty: none).
struct Shown {
    QString inspector; // sample, samples, folder, library or none
    QString header;
    QString tab;       // the open tab's sample ("usage: " first on Usage); for several samples, the tag editor's
    QString inspectorPlayer;
    QString floatingPlayer;
    QString editor;
    QString browserInspected; // the row drawn as inspected

    bool operator==(const Shown&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown)
    {
        return out << "inspector " << shown.inspector.toStdString() << " \"" << shown.header.toStdString()
                   << "\" tab [" << shown.tab.toStdString() << "] its player [" << shown.inspectorPlayer.toStdString()
                   << "] floating player [" << shown.floatingPlayer.toStdString() << "] editor ["
                   << shown.editor.toStdString() << "] browser [" << shown.browserInspected.toStdString() << "]";
    }
};

struct Case {
    const char* name;
    Change change;
    bool several;
    SampleInspectorTab tab;
    Shown expected;
};

std::ostream& operator<<(std::ostream& out, const Case& each) { return out << each.name; }

const QString kick = "Drums/Kick 01.wav";
const QString renamed = "Drums/Kick 03.wav";
const QString moved = "Loops/Kick 01.wav";
const QString folderMoved = "Loops/Drums/Kick 01.wav";
const QString others = "Drums/Kick 02.wav, Loops/Break 01.wav";

// Kick 01 is inspected, shown in the expanded player, and alone or with Kick 02 and Break 01
// selected, when its file leaves its place. A removed sample leaves every view, and the inspector
// shows what is left of the selection; a renamed or moved one is shown at its new path.
const Case cases[] = {
    {"deletedOutside", Change::deletedOutside, false, SampleInspectorTab::details, {"library", "", "", "", "", "", ""}},
    {"deletedOutsideFromUsage", Change::deletedOutside, false, SampleInspectorTab::usage,
     {"library", "", "", "", "", "", ""}},
    {"folderDeleted", Change::folderDeleted, false, SampleInspectorTab::details, {"library", "", "", "", "", "", ""}},
    {"renamed", Change::renamed, false, SampleInspectorTab::details,
     {"sample", "Kick 03", renamed, renamed, renamed, renamed, renamed}},
    {"renamedInUsage", Change::renamed, false, SampleInspectorTab::usage,
     {"sample", "Kick 03", "usage: " + renamed, renamed, renamed, renamed, renamed}},
    {"moved", Change::movedByDrag, false, SampleInspectorTab::details,
     {"sample", "Kick 01", moved, moved, moved, moved, moved}},
    {"movedInUsage", Change::movedByDrag, false, SampleInspectorTab::usage,
     {"sample", "Kick 01", "usage: " + moved, moved, moved, moved, moved}},
    {"folderMoved", Change::folderMovedByDrag, false, SampleInspectorTab::details,
     {"sample", "Kick 01", folderMoved, folderMoved, folderMoved, folderMoved, ""}},
    // A Refresh makes new records with new ids: the selection follows the files still there.
    {"severalDeletedOutside", Change::deletedOutside, true, SampleInspectorTab::details,
     {"samples", "2 Samples", others, "", "", "", ""}},
    // The selection keeps the ids it had, and the renamed file is a new record.
    {"severalRenamed", Change::renamed, true, SampleInspectorTab::details,
     {"samples", "2 Samples", others, "", renamed, renamed, renamed}},
    {"severalMoved", Change::movedByDrag, true, SampleInspectorTab::details,
     {"samples", "3 Samples", "Loops/Kick 01.wav, Loops/Kick 02.wav, Loops/Break 01.wav", "", moved, moved, moved}},
};

class LeavingSampleJourneyTest : public JourneyTest, public testing::WithParamInterface<Case> {
protected:
    QString root;
    SampleLibraryPtr sounds;

    void SetUp() override
    {
        JourneyTest::SetUp();
        root = homeFolder("Sounds");
        writeDemoLibrary(root, {{"Drums", "Kick", 2, 55}, {"Loops", "Break", 1, 110}});
        start();
        addFirstFolder(root);
        sounds = library("Sounds");
        ASSERT_TRUE(sounds);
        clickSidebarChevron(sounds, rowKey(sounds));
    }

    QString pathOf(const SamplePtr& sample) const
    {
        return sample ? QDir(root).relativeFilePath(sample->url()) : QString();
    }

    Shown shown() const
    {
        Shown now;
        auto* inspector = qobject_cast<InspectorView*>(content()->inspector());
        if (!inspector) {
            ADD_FAILURE() << "no inspector";
            return now;
        }
        if (SampleInspector* one = inspector->sampleInspector()) {
            now.inspector = "sample";
            now.header = one->header()->title();
            if (SampleDetailsTabView* details = one->detailsTab())
                now.tab = QDir(root).relativeFilePath(details->pathLabel()->text());
            else if (SampleUsageTabView* usage = one->usageTab())
                now.tab = "usage: " + pathOf(usage->model()->sample());
            if (auto* player = qobject_cast<SamplePlayerView*>(one->player()))
                now.inspectorPlayer = pathOf(player->model()->sample());
        } else if (MultipleSamplesInspector* several = inspector->multipleSamplesInspector()) {
            now.inspector = "samples";
            now.header = several->header()->title();
            QStringList paths;
            for (const SamplePtr& each : several->tagEditor()->model()->samples())
                paths << pathOf(each);
            now.tab = paths.join(", ");
        } else if (inspector->folderInspector()) {
            now.inspector = "folder";
        } else if (inspector->libraryInspector()) {
            now.inspector = "library";
        } else if (inspector->emptyState()) {
            now.inspector = "none";
        }
        if (FloatingPlayerView* panel = player(); panel && panel->isVisible())
            now.floatingPlayer = pathOf(panel->model()->sample());
        if (WaveformEditorView* editor = playerEditor(); editor && editor->isVisible())
            now.editor = pathOf(editor->state()->sample());
        const BrowserItemModel* rows = list()->itemModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row).data(BrowserItemModel::inspectedRole).toBool())
                now.browserInspected = pathOf(rows->row(row).sample());
        return now;
    }

    // The sample rows' paths, as the browser lists them.
    QStringList browserPaths() const
    {
        QStringList paths;
        for (const BrowserRow& row : list()->itemModel()->rows())
            if (row.sample())
                paths << pathOf(row.sample());
        return paths;
    }

    // The library's top folders instead of the search's samples.
    void showTree()
    {
        QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return listed().contains("Drums"); })) << listed().join(", ").toStdString();
    }

    void change(Change how)
    {
        switch (how) {
        case Change::deletedOutside:
            ASSERT_TRUE(QFile::remove(root + "/" + kick));
            content()->toolbar()->refreshAction()->trigger();
            break;
        case Change::folderDeleted:
            showTree();
            rowMenu("Drums", "Delete");
            confirmDelete();
            break;
        case Change::renamed: {
            rowMenu("Kick 01", "Rename");
            ASSERT_TRUE(waitFor([&] { return list()->renameEditor() && list()->renameEditor()->isVisible(); }));
            QLineEdit* field = list()->renameEditor()->field();
            field->selectAll();
            QTest::keyClicks(field, "Kick 03");
            QTest::keyClick(field, Qt::Key_Return);
            break;
        }
        case Change::movedByDrag:
            dragRowToSidebar("Kick 01", sounds, rowKey(sounds, "Loops"));
            break;
        case Change::folderMovedByDrag:
            showTree();
            dragRowToSidebar("Drums", sounds, rowKey(sounds, "Loops"));
            break;
        }
    }
};

TEST_P(LeavingSampleJourneyTest, EveryViewShowsTheFileWhereItNowIsWhenTheBrowserDoes)
{
    const Case& each = GetParam();
    ASSERT_TRUE(inspectSample("Kick 01"));
    if (!browser()->model().insets().isPlayerExpanded())
        QTest::mouseClick(player()->transportBar()->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return playerEditor() && playerEditor()->isVisible(); }));
    // All three listed, flat.
    search("0");
    ASSERT_TRUE(waitFor([&] { return listedSamples().size() == 3; })) << listed().join(", ").toStdString();
    if (each.several) {
        clickRow("Kick 02", Qt::ControlModifier);
        clickRow("Break 01", Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return shown().header == "3 Samples"; })) << shown();
    } else if (each.tab == SampleInspectorTab::usage) {
        auto* inspector = qobject_cast<InspectorView*>(content()->inspector());
        QTest::mouseClick(inspector->sampleInspector()->tabBar()->button(SampleInspectorTab::usage), Qt::LeftButton);
        ASSERT_TRUE(inspector->sampleInspector()->usageTab());
    }
    ASSERT_EQ(shown().floatingPlayer, kick);

    change(each.change);
    // The moment the browser lists the file where it now is, every other view shows it there too.
    ASSERT_TRUE(waitFor([&] {
        if (each.change == Change::folderMovedByDrag || each.change == Change::folderDeleted)
            return listed() == QStringList{"Loops"};
        // The rows read a file moved in place from its record at once; the views that keep what
        // they show hear of it in the library's next batch, which is told first.
        sounds->flushChanges();
        const QStringList paths = browserPaths();
        return !paths.isEmpty() && !paths.contains(kick);
    })) << listed().join(", ").toStdString();
    EXPECT_EQ(shown(), each.expected);
    waitUntilSettled();
    EXPECT_EQ(shown(), each.expected) << "after the library settled";
}

INSTANTIATE_TEST_SUITE_P(Changes, LeavingSampleJourneyTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace leaving_sample_journey_test
