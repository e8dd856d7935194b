#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TimeReadout;
class WaveformEditorState;

// The row under the waveform: zoom out, the zoom slider, zoom in, the zoom in percent and the
// visible window's length, fit and centre, the Edit and Transients menus, and at the trailing
// end the time of the playhead and, while there is a selection, its times with play and clear
// buttons. Every control reads the editor state and acts on it. In a narrow panel the row gives
// way part by part (see fit()); buttons that do not fit move into the Edit menu.
class EditorControlRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = 10000;
    static constexpr int sliderWidth = 150;
    static constexpr int sliderMinimumWidth = 60;
    static constexpr int percentWidth = 50;
    static constexpr int spacing = 12;
    static constexpr int paddingX = 12;
    static constexpr int paddingTop = 8;
    static constexpr int dividerHeight = 16;

    explicit EditorControlRow(WaveformEditorState* state, QWidget* parent = nullptr);

    QToolButton* zoomOutButton() const { return zoomOut_; }
    QSlider* zoomSlider() const { return slider_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QLabel* zoomLabel() const { return zoomText_; }
    QLabel* windowLabel() const { return windowText_; }
    QToolButton* fitButton() const { return fit_; }
    QToolButton* centerButton() const { return center_; }
    QToolButton* editMenuButton() const { return edit_; }
    QToolButton* transientsMenuButton() const { return transients_; }
    TimeReadout* timeLabel() const { return time_; }
    QLabel* selectionLabel() const { return selection_; }
    QToolButton* playSelectionButton() const { return playSelection_; }
    QToolButton* clearSelectionButton() const { return clearSelection_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* transientsMenu() const { return transientsMenu_; }

    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the row shows at a width; see fit().
    struct Fit {
        int slider = sliderWidth; // 0: hidden
        bool windowText = true;
        bool transientsInMenu = false;
        bool viewInMenu = false;
        bool narrowPercent = false;
        bool selectionText = true;
        bool timeText = true;
    };
    Fit fit(int width) const;
    void addMovedControls();
    // What the layout depends on besides the fixed controls: the size, and which texts show
    // with how many characters (the caption font's digits have one width).
    struct LayoutKey {
        QSize size;
        qsizetype zoom = -1;
        qsizetype window = -1;
        qsizetype time = -1;
        qsizetype selection = -1;
        bool operator==(const LayoutKey&) const = default;
    };
    LayoutKey layoutKey() const;
    void layoutChildren();
    void refreshTime();
    void showTime();

    WaveformEditorState* state_;
    QToolButton* zoomOut_;
    QSlider* slider_;
    QToolButton* zoomIn_;
    QLabel* zoomText_;
    QLabel* windowText_;
    QToolButton* fit_;
    QToolButton* center_;
    QToolButton* edit_;
    QToolButton* transients_;
    TimeReadout* time_;
    QLabel* selection_;
    QToolButton* playSelection_;
    QToolButton* clearSelection_;
    QMenu* editMenu_;
    QMenu* transientsMenu_;
    Fit fitted_;
    // What the state asks to show; the row shows it where there is room.
    bool wantsWindowText_ = false;
    bool wantsTime_ = false;
    bool wantsSelection_ = false;
    // x of the two dividers, or −1 when not shown.
    int editDivider_ = -1;
    int selectionDivider_ = -1;
    LayoutKey laidOut_;
    bool stale_ = false;
};
