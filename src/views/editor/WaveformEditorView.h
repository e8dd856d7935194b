#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/library/Sample.h"
#include "views/common/SampleView.h"

#include <functional>
#include <memory>

class CueUndoKeyboardMonitor;
class EditWork;
class EditorControlRow;
class OverviewStrip;
class QLabel;
class QVariantAnimation;
class SliceListView;
class WaveformCanvas;
class WaveformEditorState;
class WaveformGenerator;
class WaveformLoader;

// The waveform editor of the expanded player panel: the overview strip (while zoomed in), the
// waveform canvas, the control row and the slice list, stacked in the panel's height. Built
// once by the panel and handed each new sample, which drops the previous sample's unsaved
// edits. While it has the focus, "=" and "-" zoom, Return renames the selected slice's cue
// point, and Ctrl+Z / Ctrl+Shift+Z undo and redo cue edits.
class WaveformEditorView : public ExpandedPlayerArea {
    Q_OBJECT
public:
    static constexpr int paddingX = 12;
    static constexpr int areaTop = 4;
    static constexpr int headerTrailing = 24;

    // `work`: the library's work on the sample's file (LibraryManager::openEditWork).
    WaveformEditorView(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                       std::unique_ptr<EditWork> work, double playerHeight, QWidget* parent = nullptr);
    ~WaveformEditorView() override;

    void setSample(SamplePtr sample, SampleLibraryPtr library) override;
    void setPlayerHeight(double height) override;
    // Before the editor is first shown; the shared generator otherwise.
    void setWaveformGenerator(WaveformGenerator* generator);

    WaveformEditorState* state() const { return state_; }
    WaveformLoader* loader() const { return loader_; }
    OverviewStrip* overviewStrip() const { return overview_; }
    WaveformCanvas* canvas() const { return canvas_; }
    EditorControlRow* controlRow() const { return controls_; }
    QLabel* sliceHeader() const { return sliceHeader_; }
    SliceListView* sliceList() const { return slices_; }
    // Scroll animations end at once (renders, benchmarks).
    void setAnimated(bool animated) { animated_ = animated; }

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stateChanged();
    void focusChanged();
    void layoutChildren();
    void animateScroll(double offset, int milliseconds, bool easeInOut);

    WaveformEditorState* state_;
    WaveformLoader* loader_;
    OverviewStrip* overview_;
    WaveformCanvas* canvas_;
    EditorControlRow* controls_;
    QLabel* sliceHeader_;
    SliceListView* slices_;
    CueUndoKeyboardMonitor* undoMonitor_;
    QVariantAnimation* scrollAnimation_;
    bool animated_ = true;
    bool settingAnimatedOffset_ = false;
    bool wasEditingLabel_ = false;
    QMetaObject::Connection focusConnection_;
};
