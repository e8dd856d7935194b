#pragma once

#include "EditorTestSupport.h"

#include "audio/waveform/WaveformGenerator.h"
#include "views/editor/WaveformEditorView.h"

#include <QPoint>

#include <memory>

// The editor's widgets over real files: a waveform generator with its cache in the sandbox,
// and an editor view shown in an active window.
class EditorViewTest : public EditorTest {
protected:
    static constexpr double hitRate = 10000;

    WaveformGenerator generator{sandbox.path("Waveforms")};
    std::unique_ptr<WaveformEditorView> view;

    ~EditorViewTest() override;

    // `seconds` of stereo drum-like hits at hitRate (a hit every half second, each channel its
    // own pitch and level), with `cues` in its cue chunk.
    QString hitsWav(const QString& name, double seconds, int channels = 2, const QList<CuePoint>& cues = {});
    // A Sample as the analyser leaves it, whatever the file's rate.
    SamplePtr analysedFile(const QString& path);

    // Builds the editor for `sample` at `size`, shows and activates it, and waits for its
    // waveform.
    void open(const SamplePtr& sample, QSize size = {720, 300});
    void waitLoaded();

    WaveformEditorState& state() const;
    // Content x of a time in seconds, and the canvas point that shows it.
    double contentX(double seconds) const;
    QPoint canvasPoint(double seconds, int y = 60) const;

    static void settle();
};
