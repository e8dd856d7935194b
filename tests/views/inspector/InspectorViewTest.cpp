/*
 * Runs the inspector column against the selection state of a window and checks which inspector it
 * shows, when it keeps one and when it makes a new one. Apart from a jump to a related sample, a
 * change of selection shows in the column within the same call, so the new inspector can be asked
 * for on the next line. Results of background work, such as a bank's name or the usage list, are
 * waited for with waitUntil. The last two tests drop the fixture's column and build their own over
 * another window state.
 */
#include "views/inspector/InspectorView.h"

#include "InspectorTestSupport.h"
#include "support/SharedPools.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/LineLimitedLabel.h"
#include "views/inspector/library/FolderInspector.h"
#include "views/inspector/library/LibraryInspector.h"
#include "views/inspector/library/SquidBankInfoEditor.h"
#include "views/inspector/library/SquidBankInfoEditorState.h"
#include "views/inspector/sample/InspectorTabBar.h"
#include "views/inspector/sample/MultipleSamplesInspector.h"
#include "views/inspector/sample/SampleDetailsTabView.h"
#include "views/inspector/sample/SampleInspector.h"
#include "views/inspector/sample/SampleUsageState.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindowFixture.h"
#include "views/main/RecordingLibraryActions.h"
#include "views/main/state/ScreenArguments.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>

namespace {

using namespace mainwindowtest;

// The inspector column over the real window state of two scanned libraries.
class InspectorViewTest : public WindowModelFixture {
protected:
    std::unique_ptr<InspectorView> view;

    void SetUp() override
    {
        // The base comes first, so that the model and its libraries are ready when the column's
        // arguments are drawn from them.
        WindowModelFixture::SetUp();
        view = std::make_unique<InspectorView>(ScreenArguments(*model).inspector());
        view->resize(InspectorView::idealColumnWidth, 700);
        view->show();
    }

    void TearDown() override
    {
        // The column goes while the model it was built from is still there, and before the waiting
        // below, so that it can't start more work meanwhile.
        view.reset();
        // One pass is not enough: events handled at the end of a turn may queue new work for the
        // store or the pools, which the next turn then waits for.
        for (int turn = 0; turn < 20; ++turn) {
            metadataStoreExecutor().waitForDone();
            waitForSharedPools();
            QCoreApplication::processEvents();
        }
        WindowModelFixture::TearDown();
    }
};

// The class of every widget a parent takes in, in order.
class AdoptionRecorder : public QObject {
public:
    explicit AdoptionRecorder(QWidget* parent) { parent->installEventFilter(this); }
    QStringList classes;

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends ChildAdded while the child is being given its parent. A widget that gets its
        // parent in its constructor is not complete at that moment and would be listed under a
        // base class, so "SampleInspector" appears only for one parented after it was built.
        if (event->type() == QEvent::ChildAdded)
            classes << static_cast<QChildEvent*>(event)->child()->metaObject()->className();
        // False lets the event go on to the parent, which works as it would without the recorder.
        return false;
    }
};

} // namespace

TEST_F(InspectorViewTest, ShowsTheInspectorOfEachKindOfSelection)
{
    EXPECT_EQ(view->minimumWidth(), 200);
    EXPECT_EQ(view->maximumWidth(), 300);
    EXPECT_EQ(view->sizeHint().width(), 250);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The sample library is selected: its inspector.
    ASSERT_NE(view->libraryInspector(), nullptr);
    EXPECT_EQ(view->libraryInspector()->header()->title(), "Samples");

    // The steps from here to the two samples add a selection and clear none of the earlier ones,
    // so their order is the order of rank: a folder is shown before its library, an inspected
    // sample before the folder, and several selected samples before the inspected one.
    model->sidebarFolderSelection().select(samplesLibrary(), folder(samplesLibrary(), "Drums"));
    ASSERT_NE(view->folderInspector(), nullptr);
    EXPECT_EQ(view->folderInspector()->folder()->name(), "Drums");

    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    model->selection().setInspectedSample(top);
    ASSERT_NE(view->sampleInspector(), nullptr);
    EXPECT_EQ(view->sampleInspector()->model()->library(), samplesLibrary());

    const SamplePtr snare = sample(samplesLibrary(), "Drums/snare.wav");
    model->selection().setSelectedSampleIDs({top->id(), snare->id()});
    ASSERT_NE(view->multipleSamplesInspector(), nullptr);
    EXPECT_EQ(view->multipleSamplesInspector()->header()->title(), "2 Samples");

    // The library, the selected samples, the inspected sample and the folder all have to go; one
    // left over would still get its inspector.
    manager->setSelectedLibrary(nullptr);
    model->selection().setSelectedSampleIDs({});
    model->selection().setInspectedSample(nullptr);
    model->sidebarFolderSelection().select(nullptr, nullptr);
    ASSERT_NE(view->emptyState(), nullptr);
    EXPECT_EQ(view->emptyState()->findChild<QLabel*>("emptyStateTitle")->text(), "No Selection");
    EXPECT_EQ(view->emptyState()->findChild<QLabel*>("emptyStateDescription")->text(),
              "Select a library, folder, or sample to view details");
    saveRender(*view, "inspector-no-selection");
}

TEST_F(InspectorViewTest, ConsecutiveSamplesShareOneInspectorAndItsTab)
{
    model->selection().setInspectedSample(sample(samplesLibrary(), "top.wav"));
    SampleInspector* first = view->sampleInspector();
    ASSERT_NE(first, nullptr);
    first->tabBar()->button(SampleInspectorTab::usage)->click();

    model->selection().setInspectedSample(sample(samplesLibrary(), "Drums/snare.wav"));
    // Same object, new sample: the inspector is handed the next sample instead of being rebuilt,
    // and so the chosen tab survives.
    EXPECT_EQ(view->sampleInspector(), first);
    EXPECT_EQ(first->model()->sample()->name(), "snare");
    EXPECT_EQ(first->model()->selectedTab(), SampleInspectorTab::usage);

    // A library in between: the next sample inspector is new and starts on Details.
    model->selection().setInspectedSample(nullptr);
    // The library was never deselected, so the column falls back to it once no sample is
    // inspected.
    ASSERT_NE(view->libraryInspector(), nullptr);
    model->selection().setInspectedSample(sample(samplesLibrary(), "top.wav"));
    ASSERT_NE(view->sampleInspector(), nullptr);
    EXPECT_NE(view->sampleInspector(), first);
    EXPECT_EQ(view->sampleInspector()->model()->selectedTab(), SampleInspectorTab::details);
}

TEST_F(InspectorViewTest, AFolderGetsTheSelectedLibraryAndABankFolderItsNameEditor)
{
    const QString bank = samplesRoot + "/Bank 3";
    QDir().mkpath(bank);
    managertest::touch(bank + "/info.txt", "Hats\n");
    // The folder was made after the fixture's scan, so a second scan has to bring it into the tree
    // before folder() can find it.
    QCoro::waitFor(manager->scanLibrary(samplesLibrary(), false));
    model->sidebarFolderSelection().select(samplesLibrary(), folder(samplesLibrary(), "Bank 3"));
    ASSERT_NE(view->folderInspector(), nullptr);
    ASSERT_NE(view->folderInspector()->bankEditor(), nullptr);
    // The name is read off the main thread.
    EXPECT_TRUE(managertest::waitUntil([&] { return view->folderInspector()->bankEditor()->field()->text() == "Hats"; }));
    EXPECT_EQ(view->folderInspector()->header()->subtitle(), "Squid Salmple Bank");
    saveRender(*view, "inspector-bank-folder");

    // Without a library the folder inspector gets none: the editor works without access.
    InspectorArguments arguments = ScreenArguments(*model).inspector();
    // Cleared before the column is built, while the folder stays selected in the model: the column
    // then has a folder but no library.
    arguments.library = {};
    InspectorView libraryless(arguments);
    libraryless.show();
    ASSERT_NE(libraryless.folderInspector(), nullptr);
    EXPECT_TRUE(managertest::waitUntil([&] { return libraryless.folderInspector()->bankEditor()->field()->text() == "Hats"; }));
}

TEST_F(InspectorViewTest, UsageJumpSelectsTheRelatedSampleInTheWindow)
{
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    const SamplePtr copy = sample(cardLibrary(), "a.wav");
    // Recorded before the usage tab is opened, since this is what the tab loads. The copy lies in
    // the other library, so the jump has to change the library as well as the sample.
    MetadataStore::shared().recordDerivation(top->url(), copy->url());
    model->selection().setInspectedSample(top);
    view->sampleInspector()->tabBar()->button(SampleInspectorTab::usage)->click();
    SampleUsageTabView* usage = view->sampleInspector()->usageTab();
    // The tab may have no model yet right after the click, so the pointer is checked before
    // isLoading() is asked.
    ASSERT_TRUE(waitUntil([&] { return usage->model() && !usage->model()->isLoading(); }));
    ASSERT_EQ(usage->rows().size(), 1);
    EXPECT_EQ(usage->rows()[0]->locationLabel()->text(), "Card: /a.wav");
    usage->rows()[0]->jumpButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->selection().inspectedSample() == copy; }));
    EXPECT_EQ(manager->selectedLibrary(), cardLibrary());
    ASSERT_NE(view->sampleInspector(), nullptr);
    EXPECT_EQ(view->sampleInspector()->model()->sample(), copy);
    EXPECT_EQ(view->sampleInspector()->model()->library(), cardLibrary());

    // From a library's inspector into a folder of another: what the jump passes on its way (the
    // library, the folder) gets no inspector of its own, and the one it leaves goes as before.
    model->selection().setInspectedSample(nullptr);
    model->selection().setSelectedSampleIDs({});
    settle();
    LibraryInspector* left = view->libraryInspector();
    ASSERT_NE(left, nullptr);
    // Installed only after settle(), so that it records the second jump and nothing left over from
    // the first.
    AdoptionRecorder recorder(view->widget());
    const SamplePtr snare = sample(samplesLibrary(), "Drums/snare.wav");
    model->relatedSampleJump().navigateToSample(snare->url());
    // The jump has chosen the folder but the sample is still to come. The model already says
    // Drums, while the column shows no library inspector any more and holds back one for the
    // folder until the sample arrives during settle().
    EXPECT_EQ(model->inspectorSelection(), InspectorSelection::ofFolder(folder(samplesLibrary(), "Drums")));
    EXPECT_EQ(view->libraryInspector(), nullptr);
    // Checked before settle(): the inspector being left is hidden at once, not when the event loop
    // next runs.
    EXPECT_TRUE(left->isHidden());
    settle();
    ASSERT_NE(view->sampleInspector(), nullptr);
    EXPECT_EQ(view->sampleInspector()->model()->sample(), snare);
    EXPECT_TRUE(view->sampleInspector()->isVisible());
    EXPECT_EQ(view->sampleInspector()->header()->title(), "snare");
    ASSERT_NE(view->sampleInspector()->detailsTab(), nullptr);
    EXPECT_TRUE(view->sampleInspector()->detailsTab()->isVisible());
    // One widget was added in the whole jump. An inspector made for the library or the folder on
    // the way would be in this list even if it were gone again by now.
    EXPECT_EQ(recorder.classes, QStringList{"SampleInspector"});

    // A folder chosen after the jump's sample is shown has its inspector as before.
    model->selection().setInspectedSample(nullptr);
    model->selection().setSelectedSampleIDs({});
    // The holding back ends with the jump: here the folder's inspector is there straight after the
    // choice, with no settle() between.
    model->sidebarFolderSelection().select(samplesLibrary(), folder(samplesLibrary(), "Drums/Kicks"));
    ASSERT_NE(view->folderInspector(), nullptr);
    EXPECT_EQ(view->folderInspector()->folder()->name(), "Kicks");
}

TEST_F(InspectorViewTest, ASampleShownUnanalysedIsMeasuredThroughTheWindowsLibraryActions)
{
    // The fixture's column goes, so that only the one built below is left to ask for an analysis.
    view.reset();
    auto actions = std::make_shared<RecordingLibraryActions>();
    ContentViewState window(*manager, outputs.factory(), actions);
    InspectorView column(ScreenArguments(window).inspector());
    column.show();
    manager->setSelectedLibrary(samplesLibrary());
    const SamplePtr snare = sample(samplesLibrary(), "Drums/snare.wav");
    // Set before the sample is inspected, since showing an unanalysed sample is what leads to the
    // call.
    snare->setIsAnalyzed(false);
    window.selection().setInspectedSample(snare);
    settle();
    // Comparing the whole list also shows that the analysis was asked for just once, with the type
    // of the library the sample belongs to.
    EXPECT_EQ(actions->calls, QStringList{"analyze snare " + samplesLibrary()->collectionType().displayName()});
    EXPECT_FALSE(snare->isAnalyzed()) << "nothing reached the manager";
}

TEST_F(InspectorViewTest, TheWindowShowsTheRealInspector)
{
    view.reset();
    ContentView window(*manager, outputs.factory());
    window.resize(1000, 700);
    window.show();
    // The cast gives null if the window has some other kind of widget in the inspector's place.
    auto* column = qobject_cast<InspectorView*>(window.inspector());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(window.splitter()->widget(2), column);
    window.model().selection().setInspectedSample(sample(samplesLibrary(), "Drums/snare.wav"));
    ASSERT_NE(column->sampleInspector(), nullptr);
    // No recording actions are passed to this window, so an analysis can really run; its end is
    // waited for before the picture is taken.
    ASSERT_TRUE(waitUntil([&] { return column->sampleInspector()->model()->sample()->isAnalyzed(); }));
    settle();
    EXPECT_TRUE(column->sampleInspector()->isVisible());
    saveRender(window, "window-with-inspector");
}
