#pragma once

#include <QColor>
#include <QString>

// What painting a sidebar row reads of its list's animations: the spinners' phase, and a row's
// background while it fades after a change of its accepted-drop highlight.
class SidebarRowAnimations {
public:
    virtual ~SidebarRowAnimations() = default;

    virtual int spinnerStep() const = 0;
    virtual QColor animatedBackground(const QString& rowKey, const QColor& target) const = 0;
};
