#pragma once

#include "views/inspector/sample/SampleInspectorState.h"

#include <QWidget>

class QToolButton;

// The sample inspector's two-button bar, one symbol per tab, sharing the width on a capsule.
class InspectorTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 22;

    explicit InspectorTabBar(SampleInspectorTab selected, QWidget* parent = nullptr);

    void setSelected(SampleInspectorTab tab);
    QToolButton* button(SampleInspectorTab tab) const;

signals:
    void tabPressed(SampleInspectorTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    SampleInspectorTab selected_;
    QToolButton* details_;
    QToolButton* usage_;
};
