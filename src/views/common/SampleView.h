#pragma once

#include "model/library/Sample.h"

#include <QProperty>
#include <QWidget>

#include <functional>

// A widget of one screen that shows one sample and that another screen embeds: the player in
// the inspector and over the browser, the editor in the player. The window, which assembles
// the screens, hands the embedding screen a function that makes it, so that screens never
// include each other.
class SampleView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setSample(SamplePtr sample) = 0;
};

using MakeSampleView = std::function<SampleView*(SamplePtr sample, QWidget* parent)>;

// The area the floating player panel expands into (the waveform editor), as tall as the
// player height the user chose.
class ExpandedPlayerArea : public SampleView {
    Q_OBJECT
public:
    using SampleView::SampleView;

    virtual void setPlayerHeight(double height) = 0;
};

using MakeExpandedPlayerArea = std::function<ExpandedPlayerArea*(SamplePtr sample, double playerHeight, QWidget* parent)>;

// The player panel that floats over the bottom of the browser while a sample is shown.
class FloatingPlayerPanel : public SampleView {
    Q_OBJECT
public:
    using SampleView::SampleView;

    // The room the panel keeps around its body for its shadow.
    virtual int shadowMargin() const = 0;
    // Skips the expand animation (renders, tests).
    virtual void setAnimated(bool animated) = 0;
};

// What the browser lends the panel floating over it: the expansion and resizing flags it keeps,
// which outlive the panel, and what it does when a resize starts and when the user has chosen
// another height.
struct FloatingPlayerHost {
    QProperty<bool>* isExpanded = nullptr;
    QProperty<bool>* isResizing = nullptr;
    std::function<void()> onResizeStart;
    std::function<void()> onHeightChanged;
};

using MakeFloatingPlayer = std::function<FloatingPlayerPanel*(SamplePtr sample, FloatingPlayerHost host, QWidget* parent)>;
