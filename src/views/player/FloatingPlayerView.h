#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/library/Sample.h"
#include "views/common/SampleView.h"

#include <QPixmap>
#include <QProperty>

#include <functional>

class FloatingPlayerState;
class QVariantAnimation;
class ResizeHandle;
class TransportBar;

// The player panel that floats over the bottom of the browser: the transport bar, and above
// it, when expanded, the resize handle and the waveform editor. The host places it and keeps
// `isExpanded` and `isResizing`, which must outlive the panel; the panel asks for the height
// it needs through sizeHint() and updateGeometry(). The expanded area, the editor, is built
// once by `makeExpandedArea` and then handed each new sample and height.
class FloatingPlayerView : public FloatingPlayerPanel {
    Q_OBJECT
public:
    // Room around the body for its shadow (radius 8, 4 points down).
    static constexpr int shadowRadius = 8;
    static constexpr int shadowOffsetY = 4;
    static constexpr int cornerRadius = 16;

    FloatingPlayerView(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                       QProperty<bool>* isExpanded, QProperty<bool>* isResizing, std::function<void()> onResizeStart,
                       const MakeExpandedPlayerArea& makeExpandedArea, QWidget* parent = nullptr);
    ~FloatingPlayerView() override;

    FloatingPlayerState* model() const { return model_; }
    TransportBar* transportBar() const { return transportBar_; }
    ResizeHandle* resizeHandle() const { return resizeHandle_; }
    ExpandedPlayerArea* editor() const { return editor_; }
    void setSample(SamplePtr sample, SampleLibraryPtr library) override;

    int shadowMargin() const override { return shadowRadius; }
    void setAnimated(bool animated) override { animated_ = animated; }
    // The expanded area's current height: handle, editor and separator, 0 when collapsed.
    int expandedAreaHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void initPainter(QPainter* painter) const override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void expandedChanged();
    void setExpandedAreaHeight(int height);
    int targetAreaHeight() const;
    void layoutChildren();
    QRect bodyRect() const;
    void renderBackground();

    FloatingPlayerState* model_;
    TransportBar* transportBar_;
    QWidget* expandedArea_;
    ResizeHandle* resizeHandle_;
    ExpandedPlayerArea* editor_;
    QWidget* separator_;
    QVariantAnimation* animation_;
    int areaHeight_ = 0;
    bool animated_ = true;
    // Shadow and translucent body, redrawn only when the size or the palette changes.
    QPixmap background_;
};
