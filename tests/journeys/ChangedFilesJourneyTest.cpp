/*
 * Runs the window twice over one home folder, each run in a child process of its own, with audio
 * files changed in between. The parent process writes and rewrites the files; the first child adds
 * both folders and lets them be measured, and the second must show and export the new contents.
 * What passes from run to run is what lies on disk, found through CW_JOURNEY_HOME. The steps
 * depend on their order, since later expected values rest on earlier changes.
 */
#include "JourneyFixture.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/UnsavedChangesBarView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/player/FloatingPlayerView.h"
#include "views/sheets/ExportSheet.h"
#include "views/sheets/ExportSheetState.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <cmath>

namespace changed_files_journey_test {
namespace {

using namespace journeys;

// Writes the audio first, because the cue points go into a file that already exists. With no cue
// offsets the second step is skipped.
void writeAudio(const QString& path, double seconds, double rate, int channels, bool isFloat,
                const QList<quint32>& cueOffsets = {})
{
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds, rate, channels);
    spec.isFloat = isFloat;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    ASSERT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
    QList<CuePoint> cues;
    // The first value is the offset plus one, so offsets 0, 12000 and 24000 give 1, 12001 and
    // 24001: distinct, and not zero.
    for (quint32 offset : cueOffsets)
        cues << CuePoint{offset + 1, offset, std::nullopt, std::nullopt, std::nullopt};
    if (!cues.isEmpty()) {
        ASSERT_FALSE(writeCuePoints(cues, path));
    }
}

// Files changed while the program was not running, and in its editor while it ran: after a
// restart and after a Refresh, the window shows each file as it is and an export converts it
// as it is, not as it was when it was first measured.
class ChangedFilesJourneyTest : public JourneyTest {
public:
    QString loop() const { return home() + "/Sounds/Loop.wav"; }
    QString reel() const { return home() + "/Card/mg1.wav"; }

    // Leaves both folders known and measured for the next run. Four cue points and Stereo are the
    // old values that the second run must no longer show.
    void firstRun()
    {
        start();
        addFirstFolder(home() + "/Sounds");
        chooseFolder = home() + "/Card";
        chooseFromMenu(sidebar()->addButton(), "Add Collection...");
        ASSERT_TRUE(waitFor([&] { return library("Card") != nullptr; }));
        waitUntilSettled();
        inspectSample("Loop");
        EXPECT_EQ(inspectorValue("Cue Points"), "4");
        EXPECT_EQ(inspectorValue("Channels"), "Stereo");
        quitFromMenu();
    }

    void secondRun()
    {
        start();
        waitUntilSettled();

        // Changed outside: the sample library's Loop.wav. The background analysis measured it
        // again by itself, before anyone asked for it.
        const SamplePtr measured = library("Sounds")->sampleAt(loop());
        ASSERT_TRUE(measured);
        // Checked before the sample is clicked, since inspecting it could set off the very
        // measuring that should already be done.
        EXPECT_TRUE(measured->isAnalyzed()) << "left to be measured when clicked";
        EXPECT_EQ(measured->channelCount(), 1);
        ASSERT_TRUE(inspectSample("Loop"));
        // The rewritten file has 48000 frames at 48000 Hz, hence 1.00 s, with cues at 0, 0.25 and
        // 0.5 s.
        EXPECT_EQ(inspectorValue("Sample Rate"), "48000 Hz");
        EXPECT_EQ(inspectorValue("Channels"), "Mono");
        EXPECT_EQ(inspectorValue("Duration"), "1.00 s");
        EXPECT_EQ(inspectorValue("Cue Points"), "3");

        // Changed in the editor: a cue point added and saved, then a Refresh.
        FloatingPlayerView* player = this->player();
        ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
        WaveformEditorView* editor = playerEditor();
        ASSERT_TRUE(waitFor([&] { return !editor->state()->isLoadingWaveform(); }));
        EXPECT_EQ(editor->state()->cues().effectiveCuePoints().size(), 3);
        // Turns 0.9 s into a canvas x: on a 1 s canvas 1000 pixels wide, unscrolled, that is 900.
        // The spot is clear of the three existing markers.
        const double x = 0.9 / editor->state()->canvasDuration() * editor->canvas()->contentWidth()
                       - editor->state()->viewport().scrollOffset();
        QTest::mouseClick(editor->canvas(), Qt::LeftButton, Qt::AltModifier,
                          QPoint(int(std::lround(x)), editor->canvas()->height() / 2));
        UnsavedChangesBarView* bar = editor->canvas()->unsavedChangesBar();
        ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }));
        QTest::mouseClick(bar->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !bar->isVisible(); }, 20000));
        // Read from disk, not from the editor: the three cues and the added one.
        ASSERT_EQ(readCuePoints(loop(), std::nullopt, std::nullopt).size(), 4);
        EXPECT_TRUE(waitFor([&] { return inspectorValue("Cue Points") == "4"; }));
        content()->toolbar()->refreshAction()->trigger();
        ASSERT_TRUE(waitFor([&] { return !library("Sounds")->isScanning(); }));
        waitUntilSettled();
        ASSERT_TRUE(inspectSample("Loop"));
        EXPECT_EQ(inspectorValue("Cue Points"), "4") << "after a Refresh";
        // Four cues is also what the first run saw, so Mono is what tells the current file from
        // the old measurement.
        EXPECT_EQ(inspectorValue("Channels"), "Mono");

        // Changed outside within the second it was measured: the collection's mg1.wav, now a
        // file the module cannot play as it is.
        QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
        clickSidebarRow(library("Card"), rowKey(library("Card")));
        ASSERT_TRUE(waitFor([&] { return listedSamples() == QStringList({"mg1", "mg2"}); }))
            << listed().join(", ").toStdString();
        clickRow("mg1");
        // The file had 48000 Hz at first, so 44100 Hz shows that the rewritten one was measured.
        EXPECT_TRUE(waitFor([&] { return inspectorValue("Sample Rate") == "44100 Hz"; }))
            << inspectorValue("Sample Rate").toStdString();
        EXPECT_EQ(inspectorValue("Channels"), "Mono");
        const QString card = homeFolder("Exported");
        ExportSheet* sheet = exportTo(card);
        ASSERT_TRUE(sheet && sheet->state().exportResult());
        EXPECT_TRUE(sheet->state().exportResult()->failed.isEmpty());
        const auto reader = AudioFileReader::open(card + "/mg1.wav");
        ASSERT_TRUE(reader);
        // The first version already had this rate, channel count and sample type. Taking the old
        // measurement for true would make a conversion look needless and leave 44100 Hz mono in
        // the export.
        EXPECT_EQ(reader->fileSettings().sampleRate, 48000) << "converted, as the file now needs";
        EXPECT_EQ(reader->fileSettings().channels, 2);
        EXPECT_TRUE(reader->fileSettings().isFloat);
        // 22050 frames at 44100 Hz become about 24000 at 48000 Hz, which is 0.5 s; the first
        // version would give 1 s.
        EXPECT_NEAR(double(reader->length()) / 48000.0, 0.5, 0.01) << "the file as it now is";
        QTest::mouseClick(button(sheet, "Done"), Qt::LeftButton);
        quitFromMenu();
    }
};

TEST_F(ChangedFilesJourneyTest, TheWindowAndAnExportShowFilesChangedBetweenStartsAndInTheEditor)
{
    // This style starts the test program anew for each EXPECT_EXIT, and the child goes through
    // this body again up to its own statement. So whatever stands outside the isParent blocks runs
    // in the children too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static QTemporaryDir shared; // this process's; the runs find it through the environment
    // Must be read before the variable is set below: it is empty in the parent and inherited by
    // the children.
    const bool isParent = qEnvironmentVariableIsEmpty("CW_JOURNEY_HOME");
    if (isParent) {
        qputenv("CW_JOURNEY_HOME", QFile::encodeName(shared.path()));
        writeSlicedSample(loop());
        writeAudio(reel(), 1.0, 48000, 2, true);
        writeAudio(home() + "/Card/mg2.wav", 1.0, 48000, 2, true);
    }
    EXPECT_EXIT(inOwnProcess([this] { firstRun(); }), testing::ExitedWithCode(0), "");

    // A child must not repeat these writes, or it would alter the files while the parent's run is
    // under way.
    if (isParent) {
        writeAudio(loop(), 1.0, 48000, 1, false, {0, 12000, 24000});
        // Rewritten with the date it had: only its size tells.
        const QDateTime measured = QFileInfo(reel()).lastModified();
        // The old date is read before this write, which replaces it. One second of stereo float
        // becomes half a second of mono, so the size differs clearly.
        writeAudio(reel(), 0.5, 44100, 1, false);
        QFile file(reel());
        // setFileTime needs an open file, and ReadWrite opens it without cutting off its contents.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(measured, QFileDevice::FileModificationTime));
    }
    EXPECT_EXIT(inOwnProcess([this] { secondRun(); }), testing::ExitedWithCode(0), "");
    // Later tests in this process would otherwise take the variable for a sign that they are
    // children.
    if (isParent)
        qunsetenv("CW_JOURNEY_HOME");
}

} // namespace
} // namespace changed_files_journey_test
