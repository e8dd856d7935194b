/*
 * Judges from environment variables alone, without trying to connect to a display.
 */
#include "app/DisplayCheck.h"

#include <QtGlobal>

QString displayProblem()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform such as "offscreen" passes here; an unset one, or "xcb", goes on to the display
    // variables.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return {};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("Cratewright needs a graphical display, and this session has none "
                              "(neither DISPLAY nor WAYLAND_DISPLAY is set).");
    return {};
}
