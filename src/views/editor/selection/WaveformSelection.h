#pragma once

#include "model/library/Sample.h"
#include "views/editor/geometry/Slice.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class AudioPlayer;
class CueDocument;
class EditWork;
class WaveformViewport;

// What the user has picked on the editor's waveform and how they pick it: the dragged range,
// the selected slice, the canvas's clicks and drags, and playing the selection or a slice.
// The range is also the player's (its selection range), which the audio commands act on.
// Main thread only.
//
// Positions are fractions 0…1 of the audio shown.
class WaveformSelection : public QObject {
    Q_OBJECT
public:
    // A press on the canvas and where the pointer is now, both in points of the visible area.
    struct CanvasDrag {
        QPointF start;
        QPointF location;
        double distance() const;
    };
    // What the selection reads of the rest of the editor.
    struct Screen {
        std::function<SamplePtr()> sample;
        // The player has the sample shown.
        std::function<bool()> isCurrentSample;
        // The length of the audio shown, only while the sample's stored duration is known.
        std::function<std::optional<double>()> knownDuration;
        std::function<QList<Slice>()> slices;
        // Parks the playhead, a fraction of the audio shown.
        std::function<void(double position)> parkPlayhead;
        std::function<void(int index)> scrollToSlice;
    };

    // A canvas drag longer than this selects; a shorter one is a click.
    static constexpr double selectionThreshold = 3;
    // An Alt-drag longer than this pans; a release this close to the press is a click.
    static constexpr double panThreshold = 5;

    WaveformSelection(AudioPlayer* audioPlayer, WaveformViewport& viewport, CueDocument& cues, const EditWork& work,
                      Screen screen, QObject* parent = nullptr);

    std::optional<int> selectedSliceIndex() const { return selectedSliceIndex_; }
    // A new index scrolls the waveform to that slice.
    void setSelectedSliceIndex(std::optional<int> index);
    std::optional<double> selectionStart() const { return selectionStart_; }
    void setSelectionStart(std::optional<double> position);
    std::optional<double> selectionEnd() const { return selectionEnd_; }
    void setSelectionEnd(std::optional<double> position);
    bool isDraggingSelection() const { return isDraggingSelection_; }
    void setIsDraggingSelection(bool dragging);
    std::optional<std::pair<double, double>> normalizedSelection() const;
    // The range, the selected slice and the player's selection range.
    void clear();

    // `modifiers`: the keys held when the event is handled; Alt pans and adds cue points,
    // Shift keeps the selection on a click.
    void handleCanvasDragChanged(const CanvasDrag& drag, double contentWidth, Qt::KeyboardModifiers modifiers);
    void handleCanvasDragEnded(const CanvasDrag& drag, double contentWidth, Qt::KeyboardModifiers modifiers);
    void handleWaveformClick(Qt::KeyboardModifiers modifiers, double x, double contentWidth);

    void selectSlice(int index, double startTime, double endTime);
    void toggleSlicePlayback(int index, double startTime, double endTime);
    void togglePlaySelection();
    void playSelection();
    // "pause.fill" while this sample plays a range that no slice of the list stands for.
    QString playSelectionSymbol() const;
    // "pause.fill" while the slice is selected and this sample plays.
    QString slicePlaySymbol(int index) const;
    // Return on the editor: renames the selected slice's cue point. False when it has none.
    bool startEditingSelectedSlice();

signals:
    // Any change of the selection.
    void changed();

private:
    void selectSliceRange(int index, double startTime, double endTime);

    QPointer<AudioPlayer> audioPlayer_;
    WaveformViewport& viewport_;
    CueDocument& cues_;
    const EditWork& work_;
    Screen screen_;

    std::optional<int> selectedSliceIndex_;
    std::optional<double> selectionStart_;
    std::optional<double> selectionEnd_;
    bool isDraggingSelection_ = false;
};
