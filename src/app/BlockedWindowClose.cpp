/*
 * Watches the application's raw xcb events for WM_DELETE_WINDOW requests and queues a close() on
 * the main window they name while its content reports a busy sheet. installOnX11() looks up both
 * atoms once and installs the filter; nativeEventFilter() then compares incoming events with them.
 * It returns false on each path, so no event is withheld from Qt.
 */
#include "app/BlockedWindowClose.h"

#include "app/MainWindow.h"
#include "views/main/ContentView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

quint32 internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    // A failed lookup gives atom 0; for deleteWindow that makes the filter pass over every event.
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

} // namespace

BlockedWindowClose::BlockedWindowClose(Atoms atoms, std::function<QList<MainWindow*>()> windows)
    : atoms_(atoms), windows_(std::move(windows))
{
}

BlockedWindowClose* BlockedWindowClose::installOnX11(std::function<QList<MainWindow*>()> windows)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    const Atoms atoms{internAtom(x11->connection(), "WM_PROTOCOLS"), internAtom(x11->connection(), "WM_DELETE_WINDOW")};
    auto* filter = new BlockedWindowClose(atoms, std::move(windows));
    QCoreApplication::instance()->installNativeEventFilter(filter);
    return filter;
}

bool BlockedWindowClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !atoms_.deleteWindow)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off: 161 (0x80 + 33)
    // compares as 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (request->format != 32 || request->type != atoms_.protocols || request->data.data32[0] != atoms_.deleteWindow)
        return false;
    // The list is fetched anew for each request, so it can follow windows opened or closed since
    // installation. The queued call runs after this filter has returned.
    for (MainWindow* window : windows_()) {
        // A window the toolkit does not hold blocked hears the close itself.
        if (WId(request->window) == window->winId() && window->contentView()->busySheet())
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
    // The toolkit goes on as it would.
    return false;
}
