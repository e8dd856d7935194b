/*
 * Edits sliced loops in the waveform editor with simulated mouse input and follows each edit to
 * the file, the inspector and the caches. Most tests begin with startOnSlicedLoop, which writes a
 * file, starts the program and opens the editor; at, drag and bar then work on that editor. An
 * edit stays pending while the unsaved changes bar shows, and Save, Undo or Discard ends it. Tests
 * that need a conflict replace the file between the edit and the save, so that order must be kept.
 */
#include "JourneyFixture.h"

#include "app/InstanceCheck.h"
#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "audio/io/PcmBuffer.h"
#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/editor/controls/EditorControlRow.h"
#include "views/editor/controls/UnsavedChangesBarView.h"
#include "views/inspector/blocks/InspectorFormatting.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/player/FloatingPlayerView.h"
#include "views/ViewRender.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace editor_journey_test {
namespace {

using namespace journeys;

// A file that cannot be opened gives an empty array, the same as an empty file. Comparisons with a
// snapshot of real audio therefore fail when the file is missing.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Frames divided by the rate: 88200 at 44100 Hz is 2.0 s. An unreadable file gives -1.0, which
// lies outside every range the tests accept.
double durationOf(const QString& path)
{
    const auto reader = AudioFileReader::open(path);
    return reader ? double(reader->length()) / reader->processingFormat().sampleRate() : -1.0;
}

class EditorJourneyTest : public JourneyTest {
protected:
    // Null until a test has opened a sample. The helpers below use it without a check, so they
    // must not be called earlier.
    WaveformEditorView* editor = nullptr;

    // The canvas point of a time, at zoom 1.
    QPoint at(double seconds) const
    {
        // The time's share of the canvas duration, scaled to the content width and shifted by the
        // scrolling. With 2 s over 800 pixels and no scrolling, 0.5 s lands at x = 200.
        const double x = seconds / editor->state()->canvasDuration() * editor->canvas()->contentWidth()
                       - editor->state()->viewport().scrollOffset();
        return {int(std::lround(x)), editor->canvas()->height() / 2};
    }

    // Sends a press, two moves and a release straight to the canvas, then lets the window settle
    // so that the selection is in place for the menu command that follows.
    void drag(const QPoint& from, const QPoint& to)
    {
        QWidget* canvas = editor->canvas();
        const auto send = [canvas](QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons) {
            // A move event names no button as its cause, while the held button is passed in
            // buttons. The position is given relative to the canvas, the window and the screen.
            QMouseEvent event(type, QPointF(point), canvas->mapTo(canvas->window(), QPointF(point)),
                              canvas->mapToGlobal(QPointF(point)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The stop halfway makes this a movement with a step in between, not a single jump to the
        // end.
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        // By the time of the release no button is held any more, hence NoButton.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        settle();
    }

    UnsavedChangesBarView* bar() const { return editor->canvas()->unsavedChangesBar(); }

    // A sliced loop of that name in a sample library, open in the editor; its path.
    QString startOnSlicedLoop(const QString& name)
    {
        const QString root = homeFolder("Sounds");
        const QString path = root + "/" + name + ".wav";
        // The file must exist before its folder is added, as openEditor looks for the sample by
        // name.
        writeSlicedSample(path);
        start();
        addFirstFolder(root);
        // The steps that may fail sit in a function of their own: the ASSERT macros need a void
        // return type, and this function returns the path.
        openEditor(name);
        return path;
    }

    // Shows the sample in the player panel with its editor open and its waveform drawn.
    void openEditor(const QString& name)
    {
        ASSERT_TRUE(inspectSample(name));
        FloatingPlayerView* player = this->player();
        // The pointer is tested first, since the player may not have created its editor yet.
        ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
        editor = playerEditor();
        // Edits and time positions rest on the loaded waveform, so no test goes on before loading
        // has ended.
        ASSERT_TRUE(waitFor([&] { return !editor->state()->isLoadingWaveform(); }));
    }
};

TEST_F(EditorJourneyTest, CuePointAndFadeAreSavedIntoTheFileAndUndoAndDiscardLeaveItAlone)
{
    const QString root = homeFolder("Sounds");
    const QString path = root + "/Chopped Break.wav";
    writeSlicedSample(path);
    start();
    chooseFolder = root;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
    waitUntilSettled();

    // The sample in the player panel.
    ASSERT_TRUE(inspectSample("Chopped Break"));
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(player && player->isVisible());
    // A sample with cue points opens with the editor shown.
    ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
    EXPECT_TRUE(browser()->model().insets().isPlayerExpanded());
    editor = playerEditor();
    ASSERT_TRUE(waitFor([&] { return !editor->state()->isLoadingWaveform(); }));
    settle();
    ASSERT_EQ(readCuePoints(path, std::nullopt, std::nullopt).size(), 4);
    // A byte copy of the untouched file. Comparing it later reveals a change that leaves the cue
    // count and the duration alone.
    const QByteArray original = contents(path);

    // (Clear of the markers at 0 s and 0.5 s, which a press would take hold of.)
    const auto fadeIn = [&] {
        drag(at(0.2), at(0.45));
        chooseFromMenu(editor->controlRow()->editMenuButton(), "Fade In (Linear)");
        ASSERT_TRUE(waitFor([&] { return bar()->isVisible() && bar()->messageLabel()->text() == "Audio modified"; },
                            20000))
            << bar()->messageLabel()->text().toStdString();
    };

    // A cue point added and taken back with the bar's Undo.
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, Qt::AltModifier, at(1.75));
    ASSERT_TRUE(waitFor([&] { return bar()->isVisible(); }));
    EXPECT_EQ(bar()->messageLabel()->text(), "Cues modified");
    // These are the cues held in the editor: four from the file and one pending. Undo takes the
    // count back to four without a save.
    EXPECT_EQ(editor->state()->cues().effectiveCuePoints().size(), 5);
    QTest::mouseClick(bar()->undoButton(), Qt::LeftButton);
    EXPECT_EQ(editor->state()->cues().effectiveCuePoints().size(), 4);

    // A fade, discarded: the file stays as it was.
    fadeIn();
    QTest::mouseClick(bar()->discardButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !bar()->isVisible(); }));
    EXPECT_EQ(editor->state()->cues().effectiveCuePoints().size(), 4);
    // Undo above wrote nothing either, or the bytes would differ here.
    EXPECT_EQ(contents(path), original) << "discarding leaves the file as it was";

    // A cue point, saved; then a fade, saved.
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, Qt::AltModifier, at(1.75));
    ASSERT_TRUE(waitFor([&] { return bar()->isVisible(); }));
    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar()->isVisible(); }, 20000));
    // Five cues on disk, while the pending one above was held in the editor alone.
    EXPECT_EQ(readCuePoints(path, std::nullopt, std::nullopt).size(), 5);
    // Taken after the cue is saved, so the next difference in the bytes comes from the fade.
    const QByteArray withCue = contents(path);
    fadeIn();
    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar()->isVisible(); }, 20000));
    ASSERT_TRUE(waitFor([&] { return contents(path) != withCue; }));

    // Saving the fade writes new audio, and the cues and labels saved earlier have to survive
    // that.
    const QList<CuePoint> cues = readCuePoints(path, std::nullopt, std::nullopt);
    EXPECT_EQ(cues.size(), 5);
    QStringList labels;
    // A cue without a label adds an empty string, so the list has one entry for each cue.
    for (const CuePoint& cue : cues)
        labels << cue.label.value_or(QString());
    EXPECT_TRUE(labels.contains("Kick") && labels.contains("Crash")) << labels.join(", ").toStdString();
    const auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    // 88200 frames at 44100 Hz are the loop's 2 s.
    EXPECT_EQ(reader->length(), 88200) << "a fade keeps the length";
    EXPECT_EQ(reader->fileSettings().channels, 2);
    // The region fades in from silence: the click at 0.25 s sounds softer than the one at 0.75 s.
    const auto peakAt = [&](double seconds) {
        reader->setFramePosition(int64_t(seconds * 44100));
        const auto buffer = PcmBuffer::create(reader->processingFormat(), 200);
        EXPECT_TRUE(buffer && reader->read(*buffer, 200));
        float peak = 0;
        // EXPECT_TRUE does not stop the test, so the loop checks the buffer itself. Without one
        // the peak is 0.
        for (uint32_t i = 0; buffer && i < buffer->frameLength(); ++i)
            peak = std::max(peak, std::abs(buffer->floatChannelData(0)[i]));
        return peak;
    };
    // At 0.25 s a linear fade from 0.2 to 0.45 s has reached 0.05 / 0.25, about a fifth of full
    // level, well below the half allowed here.
    EXPECT_LT(peakAt(0.25), 0.5f * peakAt(0.75));
    // This click lies after the fade and must have kept its level.
    EXPECT_GT(peakAt(0.75), 0.7f);
}

// What the editor saved is what everything else shows: the inspector, the editor's waveform,
// the analysis cache (which a Refresh and the next start read) and the list's waveform.
TEST_F(EditorJourneyTest, ASavedEditIsWhatTheInspectorTheWaveformAndTheCachesShow)
{
    const QString path = startOnSlicedLoop("Chopped Break");
    EXPECT_EQ(inspectorValue("Cue Points"), "4");
    // The shared instances are looked into directly, so a stale entry shows even where the window
    // happens to look right.
    AnalysisCache& cache = AudioAnalyzer::shared().cache();
    WaveformGenerator& waveforms = WaveformGenerator::shared();
    const auto fileDuration = [&] { return durationOf(path); };

    // A cue point saved.
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, Qt::AltModifier, at(1.75));
    ASSERT_TRUE(waitFor([&] { return bar()->isVisible(); }));
    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar()->isVisible(); }, 20000));
    ASSERT_EQ(readCuePoints(path, std::nullopt, std::nullopt).size(), 5);
    // The inspector follows the save with a delay, so its value is waited for, not read once.
    EXPECT_TRUE(waitFor([&] { return inspectorValue("Cue Points") == "5"; })) << inspectorValue("Cue Points").toStdString();
    // Stops the test when the cache has no entry, before the next statement reads from it.
    ASSERT_TRUE(cache.cachedAnalysis(path));
    EXPECT_EQ(cache.cachedAnalysis(path)->cuePoints.size(), 5) << "the cache holds what the file holds";

    // A crop saved: a shorter file.
    waveforms.generateWaveform(path, 200);
    // Selects from 0.2 to 1.2 s, so the crop leaves about 1 s of the 2 s.
    drag(at(0.2), at(1.2));
    chooseFromMenu(editor->controlRow()->editMenuButton(), "Crop to Selection");
    ASSERT_TRUE(waitFor([&] { return bar()->isVisible() && bar()->messageLabel()->text() == "Audio modified"; }, 20000));
    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
    // Saving the audio leaves the cue changes pending, so the bar stays and changes its message.
    // Discarding them is a step of its own, and the file then holds no cue points.
    ASSERT_TRUE(waitFor([&] { return bar()->isVisible() && bar()->messageLabel()->text() == "Cues modified"; }, 20000));
    QTest::mouseClick(bar()->discardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar()->isVisible() && !editor->state()->isLoadingWaveform(); }, 20000));
    const double cropped = fileDuration();
    // The selection's ends are rounded to whole pixels, hence a range around 1 s. The exact length
    // is then taken from the file and used for the comparisons below.
    ASSERT_GT(cropped, 0.9);
    ASSERT_LT(cropped, 1.1);

    EXPECT_TRUE(waitFor([&] { return inspectorValue("Duration") == formatDuration(cropped); }))
        << inspectorValue("Duration").toStdString();
    EXPECT_EQ(inspectorValue("Cue Points"), "") << "a crop leaves no markers in the file";
    // Computed afresh from the saved file with the same resolution, so a waveform left over from
    // before the crop would differ.
    EXPECT_EQ(editor->state()->stereoWaveformData(), waveforms.computeStereoWaveform(path, 20000))
        << "the editor draws the saved file";
    // The same resolution of 200 as before the crop, so this asks for the very entry made then.
    EXPECT_EQ(waveforms.memoryCachedWaveform(path, 200), waveforms.computeWaveform(path, 200));
    ASSERT_TRUE(cache.cachedAnalysis(path));
    EXPECT_EQ(cache.cachedAnalysis(path)->duration, cropped);

    // A Refresh reads the cache: the new sample is the file as it is, before any analysis runs.
    content()->toolbar()->refreshAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return !library("Sounds")->isScanning(); }));
    // value(0) gives a null pointer for an empty list, which the next check catches.
    const SamplePtr refreshed = library("Sounds")->samples().value(0);
    // No waitUntilSettled comes before this, so the sample has to be analyzed as soon as the scan
    // ends.
    ASSERT_TRUE(refreshed && refreshed->isAnalyzed());
    EXPECT_EQ(refreshed->duration(), cropped);
    EXPECT_TRUE(refreshed->cuePoints().isEmpty());
}

// Another program replaces the file while a fade waits to be saved: the save refuses to put
// the older audio over it and the bar says so. The edit can then be kept as a new sample beside
// the file, or dropped; either way the editor shows the file as it is now, which is never
// written over.
TEST_F(EditorJourneyTest, AFileChangedSinceTheEditBeganIsLeftAloneAndTheEditKeptAsANewSampleOrDropped)
{
    const QString path = startOnSlicedLoop("tone");
    const QString folder = QFileInfo(path).path();
    // Taken before the file is replaced. A fade keeps the length, so the sample saved beside the
    // file must have this one.
    const double edited = durationOf(path);

    // Filled by the function below each time it replaces the file, and compared again after the
    // edit has been kept or dropped.
    QByteArray outside;
    // Brings about the conflict: the edit begins on the old file, the file is replaced, and then
    // Save is clicked. It ends with the edit still pending and the bar offering the two ways out.
    const auto fadeThenChangeTheFileThenSave = [&](double newLength) {
        drag(at(0.2), at(0.45));
        chooseFromMenu(editor->controlRow()->editMenuButton(), "Fade In (Linear)");
        ASSERT_TRUE(waitFor([&] { return bar()->isVisible() && bar()->messageLabel()->text() == "Audio modified"; },
                            20000));
        // The new length differs from the old one, so the duration shown later tells which file
        // the editor has loaded.
        writeTone(path, 880, newLength);
        outside = contents(path);
        testing::internal::CaptureStdout();
        QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
        const bool ended = waitFor([&] { return !editor->state()->work().isSaving(); }, 20000);
        // The capture is ended before the ASSERT, because a return from there would leave the
        // output captured for the code that follows.
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(printed, "Failed to save audio changes: \"tone.wav\" has changed on disk since the edit began; "
                           "it was left as it is\n");
        settle();
        EXPECT_TRUE(bar()->isVisible());
        EXPECT_EQ(bar()->messageLabel()->text(), "File changed on disk");
        EXPECT_EQ(bar()->saveButton()->text(), "Save as New Sample");
        EXPECT_EQ(bar()->discardButton()->text(), "Discard");
        EXPECT_EQ(contents(path), outside);
        saveRender(*editor, "editor-file-changed-on-disk");
    };
    // Checks the inspector and then the editor, which load the file separately. The editor counts
    // as done when loading has ended and its duration is within 0.01 s of the file's.
    const auto showsTheFileAsItIsNow = [&](double length) {
        EXPECT_TRUE(waitFor([&] { return inspectorValue("Duration") == formatDuration(length); }, 20000))
            << inspectorValue("Duration").toStdString();
        EXPECT_TRUE(waitFor([&] {
            return !editor->state()->isLoadingWaveform()
                && std::abs(editor->state()->work().effectiveDuration() - length) < 0.01;
        }));
    };

    // Half a second leaves room for the next round, which fades from 0.2 to 0.45 s in this shorter
    // file.
    fadeThenChangeTheFileThenSave(0.5);
    // The same button as before, now labelled Save as New Sample, so this click writes a second
    // file.
    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
    const QString kept = folder + "/tone-2.wav";
    ASSERT_TRUE(waitFor([&] { return !bar()->isVisible() && !editor->state()->work().isSaving(); }, 20000));
    EXPECT_EQ(contents(path), outside) << "the changed file is never written over";
    // About 2 s, while the replaced file has 0.5 s, so the new sample holds the edited audio.
    EXPECT_NEAR(durationOf(kept), edited, 0.01) << "the edit lives on beside it";
    EXPECT_TRUE(waitFor([&] { return listedSamples().contains("tone-2"); }, 20000));
    showsTheFileAsItIsNow(0.5);

    fadeThenChangeTheFileThenSave(0.75);
    QTest::mouseClick(bar()->discardButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !bar()->isVisible(); }));
    showsTheFileAsItIsNow(0.75);
    EXPECT_EQ(contents(path), outside);
    // tone-2 is taken since the first round, so another kept edit would be expected under this
    // name. Discard must not create one.
    EXPECT_FALSE(QFileInfo::exists(folder + "/tone-3.wav"));
}

// Two copies of the program with data folders of their own share the system's temporary folder.
// The second one starts while the first holds an edit: the first one's working copy is not the
// second one's to clear away, and the edit is saved.
TEST_F(EditorJourneyTest, AnotherCopyStartedMeanwhileLeavesThePendingEditToBeSaved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second copy is this same test, started by the first with the variable set. It opens and
    // closes the window and returns before reaching the EXPECT_EXIT below.
    if (qEnvironmentVariableIsSet("CW_OTHER_COPY")) {
        const InstanceCheck instance = InstanceCheck::run(SingleInstanceLock::defaultLockFile(), {});
        // Both copies hold a lock at the same time, which works because their data folders differ.
        ASSERT_TRUE(instance.lock);
        start();
        stop(); // after the work that its start began
        return;
    }
    static QTemporaryDir shared;
    const bool isParent = qEnvironmentVariableIsEmpty("CW_JOURNEY_HOME");
    // The home folder is placed one level down, so that the temporary folder and the second home
    // can lie beside it in the same shared directory.
    if (isParent)
        qputenv("CW_JOURNEY_HOME", QFile::encodeName(shared.path() + "/first"));
    // For a home of /x/first this gives /x/tmp, and the next statement gives /x/second.
    const QString temporary = QDir::cleanPath(home() + "/../tmp");
    const QString otherHome = QDir::cleanPath(home() + "/../second");

    EXPECT_EXIT(inOwnProcess([&] {
                    QDir().mkpath(temporary);
                    // Set before the program starts, so the working copy is made in this folder.
                    // The second copy inherits the setting.
                    qputenv("TMPDIR", QFile::encodeName(temporary));
                    const InstanceCheck instance = InstanceCheck::run(SingleInstanceLock::defaultLockFile(), {});
                    ASSERT_TRUE(instance.lock);
                    const QString path = startOnSlicedLoop("tone");
                    // The saved file is compared with these bytes at the end, to show that the
                    // fade reached it.
                    const QByteArray before = contents(path);
                    drag(at(0.2), at(0.45));
                    chooseFromMenu(editor->controlRow()->editMenuButton(), "Fade In (Linear)");
                    ASSERT_TRUE(waitFor([&] { return bar()->isVisible() && bar()->messageLabel()->text() == "Audio modified"; },
                                        20000));

                    QProcess other;
                    // Starts from this process's environment, which carries TMPDIR along, and then
                    // changes what makes the other copy different: its role and its home folder.
                    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                    environment.insert("CW_OTHER_COPY", "1");
                    environment.insert("CW_JOURNEY_HOME", otherHome);
                    other.setProcessEnvironment(environment);
                    // The name is taken from the running test, so the filter still fits after the
                    // test is renamed.
                    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
                    other.start(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
                    // Waits up to two minutes for the other copy to start, clean up and quit. The
                    // fade stays unsaved meanwhile, and a timeout fails the test.
                    ASSERT_TRUE(other.waitForFinished(120000));
                    // A failed check in the other copy, such as the one on its lock, makes its
                    // exit code differ from 0; its output is then printed.
                    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardOutput().toStdString();

                    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
                    ASSERT_TRUE(waitFor([&] { return !editor->state()->work().isSaving(); }, 20000));
                    settle();
                    // A hidden bar means that nothing is pending any more. If the save was
                    // refused, the message it shows is printed.
                    EXPECT_FALSE(bar()->isVisible()) << bar()->messageLabel()->text().toStdString();
                    EXPECT_NE(contents(path), before) << "the fade is in the file";
                    EXPECT_NEAR(durationOf(path), 2.0, 0.01);
                }),
                testing::ExitedWithCode(0), "");
    // The variable would otherwise point later tests at this test's folder.
    if (isParent)
        qunsetenv("CW_JOURNEY_HOME");
}

// A Refresh while a fade waits to be saved lists the file, changed outside meanwhile, as a new
// record: the editor follows it and keeps the fade, and its Save then finds the file changed.
TEST_F(EditorJourneyTest, AnUnsavedEditLivesThroughARefreshAndItsSaveFindsTheFileChanged)
{
    const QString path = startOnSlicedLoop("tone");
    drag(at(0.2), at(0.45));
    chooseFromMenu(editor->controlRow()->editMenuButton(), "Fade In (Linear)");
    ASSERT_TRUE(waitFor([&] { return bar()->isVisible() && bar()->messageLabel()->text() == "Audio modified"; }, 20000));
    // The path of the pending audio, kept to show later that the refresh did not replace or drop
    // it.
    const std::optional<QString> workingCopy = editor->state()->work().pendingAudio().editedAudioURL;
    ASSERT_TRUE(workingCopy);
    writeTone(path, 880, 0.5);
    const QByteArray outside = contents(path);
    const SampleLibraryPtr sounds = library("Sounds");
    // Read before the refresh. Waiting for the scan to be over is not enough, as that is also true
    // before it has begun; a changed revision shows that the list was renewed.
    const quint64 listedBefore = sounds->samplesRevision();
    content()->toolbar()->refreshAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return sounds->samplesRevision() != listedBefore && !sounds->isScanning(); }));
    waitUntilSettled();

    const SamplePtr listed = library("Sounds")->sampleAt(path);
    ASSERT_TRUE(listed);
    // The same object as in the library, not just a sample with an equal path.
    EXPECT_EQ(editor->state()->sample(), listed);
    EXPECT_EQ(editor->state()->work().pendingAudio().editedAudioURL, workingCopy) << "the fade is kept";
    EXPECT_TRUE(bar()->isVisible());
    // The refresh alone does not report the conflict; that comes with the save below.
    EXPECT_EQ(bar()->messageLabel()->text(), "Audio modified");

    testing::internal::CaptureStdout();
    QTest::mouseClick(bar()->saveButton(), Qt::LeftButton);
    const bool ended = waitFor([&] { return !editor->state()->work().isSaving(); }, 20000);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    settle();
    // The text captured during the save is printed if another message is shown.
    EXPECT_EQ(bar()->messageLabel()->text(), "File changed on disk") << printed;
    // The refused save must leave the other program's bytes in place.
    EXPECT_EQ(contents(path), outside);
}

} // namespace
} // namespace editor_journey_test
