#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/cue/CuePoint.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"
#include "views/editor/WaveformEditorState.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// An editor over real WAV files in a sandboxed library folder. The fixtures are float ramps at
// 1000 frames a second: frame f of channel c holds (c ? −1 : 1) × (f + 1) / 2^16, so every frame
// read back tells which frame of the original it was and what gain it received.
class EditorTest : public ::testing::Test {
protected:
    static constexpr double rate = 1000;

    TestSandbox sandbox;
    VirtualOutputs outputs;
    std::unique_ptr<AudioPlayer> player = std::make_unique<AudioPlayer>(outputs.factory());
    QString library = sandbox.path("Library");
    QString temporary = sandbox.path("Temporary");
    // Lists the samples the fixtures make: an editor hears of their changes through it.
    SampleLibraryPtr sounds = SampleLibrary::create(library, std::nullopt, BuiltInModule::generic);
    // The files the library was told to add, in order.
    QStringList addedFiles;

    static float ramp(int64_t frame) { return float(double(frame + 1) / 65536.0); }

    // A ramp file of `frames` frames holding `cues` in its cue chunk.
    QString rampWav(const QString& name, int64_t frames, int channels = 1, const QList<CuePoint>& cues = {});
    // A Sample as the analyser leaves it: rate, duration and the file's cue points; listed.
    SamplePtr analysed(const QString& path);
    // Adds the sample to the library's list.
    const SamplePtr& listed(const SamplePtr& sample);
    // Work on files whose library records the files it is told to add.
    std::unique_ptr<EditWork> makeWork();
    std::unique_ptr<WaveformEditorState> editorFor(const SamplePtr& sample);

    static std::vector<float> channel(const QString& path, int c = 0);
    static int64_t frameCount(const QString& path);
    QStringList temporaryFiles() const;
    QStringList libraryFiles() const;
    static QByteArray bytes(const QString& path);

    static void select(AudioPlayer& player, double start, double end);
    // Runs the event loop until every queued file task has ended.
    static void finish(WaveformEditorState& editor);
};

// A 4-second stereo ramp "loop.wav" with one labelled marker at 1 s, open in an editor.
class LoopEditorTest : public EditorTest {
protected:
    QString file = rampWav("loop.wav", 4000, 2, {CuePoint{7, 1000, QStringLiteral("Hit"), std::nullopt, std::nullopt}});
    QByteArray original = bytes(file);
    SamplePtr sample = analysed(file);
    std::unique_ptr<WaveformEditorState> editor = editorFor(sample);

    // Selects start…end and runs the command to its end.
    void run(EditCommand command, double start, double end);
};
