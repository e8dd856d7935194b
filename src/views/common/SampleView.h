#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"

#include <QProperty>
#include <QWidget>

#include <functional>

// A widget of one screen that shows one sample and that another screen embeds: the player in
// the inspector and over the browser, the editor in the player. The window, which assembles
// the screens, hands the embedding screen a function that makes it, so that screens never
// include each other. It is given the library that lists its sample too, whose feed tells it of
// the sample's changes (none: a sample no library lists, whose changes it does not hear).
class SampleView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setSample(SamplePtr sample, SampleLibraryPtr library) = 0;
};

using MakeSampleView = std::function<SampleView*(SamplePtr sample, SampleLibraryPtr library, QWidget* parent)>;

// The area the floating player panel expands into (the waveform editor), as tall as the
// player height the user chose.
class ExpandedPlayerArea : public SampleView {
    Q_OBJECT
public:
    using SampleView::SampleView;

    virtual void setPlayerHeight(double height) = 0;
};

using MakeExpandedPlayerArea =
    std::function<ExpandedPlayerArea*(SamplePtr sample, SampleLibraryPtr library, double playerHeight, QWidget* parent)>;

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

using MakeFloatingPlayer = std::function<FloatingPlayerPanel*(SamplePtr sample, SampleLibraryPtr library,
                                                               FloatingPlayerHost host, QWidget* parent)>;
