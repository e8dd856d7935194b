#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>

#include <functional>

class MainWindow;

// The window manager's close of a main window that one of its sheets holds modal: the toolkit
// drops it before the window hears of it. While that sheet copies or exports, the window is told
// all the same, so that it says why it stays. X11 only; elsewhere such a close stays unanswered.
class BlockedWindowClose : public QAbstractNativeEventFilter {
public:
    // The X11 atoms of the window-manager protocol's close request.
    struct Atoms {
        quint32 protocols = 0;
        quint32 deleteWindow = 0;
    };

    BlockedWindowClose(Atoms atoms, std::function<QList<MainWindow*>()> windows);
    // On X11, a filter installed on the application (the caller owns it); none elsewhere.
    static BlockedWindowClose* installOnX11(std::function<QList<MainWindow*>()> windows);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Atoms atoms_;
    std::function<QList<MainWindow*>()> windows_;
};
