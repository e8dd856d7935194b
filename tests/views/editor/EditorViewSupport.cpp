/*
 * Shows the editor view in a real window over generated files and gives tests the means to wait
 * for it and aim at it. open builds the view on the test's own waveform generator, then waits for
 * the window to be active and the waveform to load. Tests then act on points from canvasPoint and
 * call settle so that queued events take effect before they check.
 */
#include "EditorViewSupport.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"
#include "support/SharedPools.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformLoader.h"
#include "views/editor/canvas/WaveformCanvas.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

EditorViewTest::~EditorViewTest()
{
    // The editor's file tasks end before the sandbox goes, and a waveform load it left running
    // (a sample shown last, an overtaken load) ends before the generator it reads through.
    if (view)
        finish(*view->state());
    // The view goes first, so that nothing can start another load while the waits below run.
    view.reset();
    waitForSharedPools();
    generator.waveformCache().waitForFileWork();
}

QString EditorViewTest::hitsWav(const QString& name, double seconds, int channels, const QList<CuePoint>& cues)
{
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds, hitRate, channels);
    spec.isFloat = true;
    const auto frames = size_t(std::llround(seconds * hitRate));
    std::vector<std::vector<float>> data(static_cast<size_t>(channels), std::vector<float>(frames));
    const auto hit = size_t(hitRate / 2);
    for (size_t f = 0; f < frames; ++f) {
        // Time restarts at each hit, every 5000 frames: frame 12500 is 2500 frames into its hit,
        // so t is 0.25 s.
        const double t = double(f % hit) / hitRate;
        for (int c = 0; c < channels; ++c) {
            const double level = c ? 0.55 : 0.9;
            const double pitch = c ? 220.0 : 110.0;
            // By the end of its half second a hit has decayed to about 1% of its level, so the
            // next one stands out clearly.
            data[size_t(c)][f] = float(level * std::exp(-t * 9) * std::sin(2 * std::numbers::pi * pitch * t));
        }
    }
    const QString path = library + QLatin1Char('/') + name;
    QString error;
    EXPECT_TRUE(AudioFixtures::write(path, data, spec, &error)) << error.toStdString();
    if (!cues.isEmpty()) {
        EXPECT_FALSE(writeCuePoints(cues, path).has_value());
    }
    return path;
}

SamplePtr EditorViewTest::analysedFile(const QString& path)
{
    const SamplePtr sample = Sample::create(path, library);
    const auto reader = AudioFileReader::open(path);
    EXPECT_TRUE(reader != nullptr);
    // The rate comes from the file because these files use hitRate, not the rate of 1000 that
    // analysed assumes.
    const double fileRate = reader->processingFormat().sampleRate();
    sample->setSampleRate(fileRate);
    sample->setDuration(double(reader->length()) / fileRate);
    sample->setCuePoints(readCuePoints(path, fileRate, quint32(reader->length())));
    return listed(sample);
}

void EditorViewTest::open(const SamplePtr& sample, QSize size)
{
    view = std::make_unique<WaveformEditorView>(sample, sounds, player.get(), makeWork(), size.height());
    view->setWaveformGenerator(&generator);
    // Without animation a scroll is in place at once; tests of the easing turn it on themselves.
    view->setAnimated(false);
    view->resize(size);
    view->show();
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    waitLoaded();
    settle();
}

void EditorViewTest::waitLoaded()
{
    // A load that has already ended will not signal again, so waiting for it would time out.
    if (!view->state()->isLoadingWaveform())
        return;
    QSignalSpy loaded(view->loader(), &WaveformLoader::loadFinished);
    ASSERT_TRUE(loaded.wait(20000)) << "the waveform did not load";
}

WaveformEditorState& EditorViewTest::state() const
{
    return *view->state();
}

double EditorViewTest::contentX(double seconds) const
{
    // A position in the whole content, not on screen: 1 s of 4 s in content 2000 wide is x 500.
    // canvasPoint subtracts the scroll offset, so at offset 300 it gives x 200.
    return seconds / state().canvasDuration() * view->canvas()->contentWidth();
}

QPoint EditorViewTest::canvasPoint(double seconds, int y) const
{
    return {int(std::lround(contentX(seconds) - state().viewport().scrollOffset())), y};
}

void EditorViewTest::settle()
{
    // Handling one event can post others, so one pass may not be enough. No time is waited, so
    // running animations need a wait of their own.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
