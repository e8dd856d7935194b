#pragma once

#include "views/editor/canvas/StereoWaveformPainter.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

struct CueMarkerWithLabel;
class QLabel;
class QMenu;
class UnsavedChangesBarView;
class WaveformEditorState;

// The editor's waveform area: one widget as wide as the view, which paints the zoomed content
// shifted by the state's scroll offset (never a widget as wide as the content). Bottom to top:
// the waveform, the time labels and channel legend pinned to the view, the selected slice, the
// numbered cue markers, the selection and the playhead; a spinner instead while the waveform
// loads, and the bar for unsaved changes over the bottom trailing corner.
//
// The pointer: a press on a cue marker (hit 8 points around it) drags the marker once it has
// moved 3 points; any other press is the canvas drag of the state (click, selection, Alt-pan).
// Wheel steps pan, and with Ctrl, like pinch gestures, zoom about the pointer. Every paint
// reads only what is in memory.
class WaveformCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 6;

    explicit WaveformCanvas(WaveformEditorState* state, QWidget* parent = nullptr);
    ~WaveformCanvas() override;

    UnsavedChangesBarView* unsavedChangesBar() const { return bar_; }
    // Says why no waveform shows, over the empty canvas; hidden otherwise.
    QLabel* unreadableLabel() const { return unreadable_; }
    // The zoomed content's width at this widget's width.
    double contentWidth() const;
    // Where cue point `index` (of the sorted cue list) is drawn, in this widget's coordinates.
    double cueMarkerX(int index) const;
    // Where the marker of cue point `index` is drawn: below the time labels and, at either
    // end of the view, moved inside it rather than cut in half.
    QRectF cueMarkerFrame(int index) const;
    // The time label at the start (or end) of the visible window.
    QRectF timeLabelRect(bool trailing) const;
    // The id of the topmost cue marker whose hit area holds `point`.
    std::optional<quint32> cueAt(QPointF point) const;
    // The context menu for a right click at `point`: a marker's "Delete Cue Point", elsewhere
    // the edit commands.
    std::unique_ptr<QMenu> contextMenuAt(QPointF point);

    QSize sizeHint() const override { return {600, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct MarkerPress {
        quint32 id = 0;
        double contentX = 0;
        bool dragging = false;
    };

    void stateChanged();
    void placeBar();
    void placeUnreadable();
    void setSpinnerRunning(bool running);
    QPointF normalisedLocation(QPointF position) const;
    // The fonts and sizes the labels and the legend are laid out with, measured again only when
    // the widget's font changes: asking the platform for its fixed font and laying out text at
    // every paint costs more than a playhead's strip.
    struct TextMeasures {
        QFont base;
        QFont label;
        double labelHeight = 0;
        QFont legend;
        double legendHeight = 0;
        double legendLeft = 0;
        double legendRight = 0;
        QHash<QString, double> labelAdvances;
    };
    TextMeasures& measures() const;
    QRectF labelBox(const QString& text, bool trailing) const;
    // Draws the labels and the legend that meet `region`.
    void paintLabels(QPainter& painter, const QRegion& region);
    // The markers' top: the time labels keep the row above it to themselves.
    double markerTop() const;
    // The frame of a marker for a cue at x, placed as cueMarkerFrame() says.
    QRectF placedMarker(const CueMarkerWithLabel& marker, double x, double top) const;
    void paintOverlays(QPainter& painter);
    double playheadX() const;
    void playheadMoved();
    StereoWaveformPainter::Colors colors() const;
    // Each marker's look is drawn once per number, state and height.
    const QPixmap& markerPixmap(const CueMarkerWithLabel& marker);

    WaveformEditorState* state_;
    UnsavedChangesBarView* bar_;
    QLabel* unreadable_;
    QTimer spinnerTimer_;
    int spinnerStep_ = 0;
    StereoWaveformPainter waveform_;
    quint64 dataVersion_ = 0;
    QHash<int, QPixmap> markers_;
    double markerHeight_ = 0;
    double markerRatio_ = 0;
    // Where the last paint put the playhead: a move repaints from there to the new place (the
    // played part of the waveform between them changes colour too).
    double drawnPlayheadX_ = 0;
    // The device pixel ratio of that paint: a new one repaints the whole window anyway, and
    // asking for it at every poll walks up to the screen.
    double drawnRatio_ = 0;
    mutable std::optional<TextMeasures> measures_;
    // The time labels' texts and the visible window's ends they were made for.
    struct LabelTexts {
        double start = 0;
        double end = 0;
        QString startText;
        QString endText;
    };
    std::optional<LabelTexts> labelTexts_;
    std::optional<QPointF> pressStart_;
    std::optional<MarkerPress> markerPress_;
};
