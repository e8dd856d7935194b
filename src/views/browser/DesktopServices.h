#pragma once

#include <QString>

#include <functional>

// The desktop's file browser and default applications, as the browser's menus use them.
// Replaceable so that tests see the request instead of a window opening. Those of system()
// tell the user in the window when nothing could be started.
struct DesktopServices {
    // Shows the location selected in the file browser.
    std::function<void(const QString& location)> reveal;
    // Opens the file with its default application.
    std::function<void(const QString& location)> open;

    static DesktopServices system();
};
