#pragma once

// The application's own main window for the views' benchmarks, offscreen (unless a display is
// set), with settings and support files in a temporary folder; and the time from an action to
// the frame that shows its result, as a user meets it.

#include "BenchSupport.h"
#include "OffscreenViews.h"

#include "app/CratewrightApp.h"
#include "app/MainWindow.h"
#include "library/manager/LibraryManager.h"
#include "views/main/ContentView.h"

#include <QElapsedTimer>
#include <QEvent>

#include <functional>
#include <memory>
#include <vector>

namespace bench {

// Counts the frames a top-level widget has drawn: an update request is handled by painting
// what is dirty and handing it to the window system.
class FrameCounter : public QObject {
public:
    explicit FrameCounter(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::UpdateRequest)
            ++count_;
        return false;
    }

private:
    QWidget* window_;
    int count_ = 0;
};

// Milliseconds from `action` until the first frame after it has been drawn: the action, the
// events and due timers it leaves, and the paint they ask for. What comes later from work off
// the main thread (a waveform, counts) is a frame of its own, not counted here.
inline double reactionMs(QWidget* window, const std::function<void()>& action)
{
    FrameCounter frames(window);
    const double start = monotonicSeconds();
    QElapsedTimer clock;
    clock.start();
    action();
    for (int turn = 0; turn < 20 && frames.count() == 0; ++turn)
        QCoreApplication::processEvents();
    const double ms = milliseconds(clock);
    traceSince("reaction", start);
    return ms;
}

// Median and worst of `passes` reactions; `prepare` runs untimed before each. `cpus`, when given,
// gets the main thread's CPU time of each.
inline Spread reactions(int passes, QWidget* window, const std::function<void()>& prepare,
                        const std::function<void()>& action, std::vector<double>* cpus = nullptr)
{
    std::vector<double> ms;
    for (int i = 0; i < passes; ++i) {
        prepare();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const double cpuStart = threadMilliseconds();
        ms.push_back(reactionMs(window, action));
        if (cpus)
            cpus->push_back(threadMilliseconds() - cpuStart);
    }
    return spreadOf(ms);
}

// The real application object and its main window, shown at a laptop's size.
class AppWindow {
public:
    AppWindow(int& argc, char** argv) : views_(argc, argv)
    {
        app_ = std::make_unique<CratewrightApp>();
        window_ = app_->openMainWindow();
        window_->resize(1280, 800);
        window_->show();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    ~AppWindow()
    {
        app_->libraryManager().setLibraries({});
        QCoreApplication::processEvents();
    }

    QString path() const { return views_.path(); }
    CratewrightApp& app() { return *app_; }
    LibraryManager& manager() { return app_->libraryManager(); }
    MainWindow* window() const { return window_; }
    ContentView* content() const { return window_->contentView(); }

private:
    OffscreenViews views_;
    std::unique_ptr<CratewrightApp> app_;
    MainWindow* window_ = nullptr;
};

} // namespace bench
