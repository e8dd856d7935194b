#pragma once

#include "views/main/sidebar/SidebarStatusStrip.h"

#include <QTimer>
#include <QWidget>

// The strip above the add row while a library scans (its name and phase) or waveforms are
// being cached (the library's name and the percentage): a spinner and one or two lines.
// Hidden otherwise.
class SidebarStatusRow : public QWidget {
    Q_OBJECT
public:
    explicit SidebarStatusRow(SidebarStatusStrip* strip, QWidget* parent = nullptr);

    const SidebarStatusStrip::Strip& shown() const { return shown_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    SidebarStatusStrip* strip_;
    SidebarStatusStrip::Strip shown_;
    QTimer spinnerTimer_;
    int spinnerStep_ = 0;
};
