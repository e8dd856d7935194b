#include "views/common/widgets/BandedScrollBar.h"

#include <QImage>
#include <QScreen>
#include <QSet>
#include <QThreadPool>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace banded_scroll_bar_test {
namespace {

// A plain scroll bar and a banded one in the same place of a window, shown in turn.
struct Bars {
    QWidget window;
    QScrollBar* plain = new QScrollBar(Qt::Vertical, &window);
    BandedScrollBar* banded = new BandedScrollBar(Qt::Vertical, &window);

    Bars()
    {
        window.resize(40, 720);
        banded->hide();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void set(int height, int value, bool enabled)
    {
        for (QScrollBar* bar : {plain, static_cast<QScrollBar*>(banded)}) {
            bar->setRange(0, 10000);
            bar->setPageStep(700);
            bar->setValue(value);
            bar->setEnabled(enabled);
            bar->setGeometry(4, 4, 16, height);
        }
    }
    // What the window shows of each, from its backing store.
    std::pair<QImage, QImage> shown()
    {
        const auto grab = [&](QScrollBar* bar, QScrollBar* other) {
            other->hide();
            bar->show();
            QCoreApplication::processEvents();
            const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
            return screen.copy(bar->geometry()).convertToFormat(QImage::Format_RGB32);
        };
        return {grab(plain, banded), grab(banded, plain)};
    }
};

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// Short and tall, at either end and between, enabled or not, both shows are the same pixels.
TEST(BandedScrollBar, ShowsWhatAScrollBarShows)
{
    Bars bars;
    struct Case {
        int height;
        int value;
        bool enabled;
    };
    for (const Case& shown : {Case{700, 0, true}, Case{700, 4321, true}, Case{700, 10000, true}, Case{700, 2500, false},
                              Case{129, 6000, true}, Case{60, 5000, true}, Case{65, 100, true}}) {
        bars.set(shown.height, shown.value, shown.enabled);
        const auto [plain, banded] = bars.shown();
        const std::string where = std::to_string(shown.height) + " at " + std::to_string(shown.value);
        ASSERT_EQ(plain.size(), QSize(16, shown.height)) << where;
        EXPECT_GE(colours(plain), 3) << where; // a groove, a handle and their edges
        EXPECT_EQ(banded, plain) << where;
    }
}

// A tall scroll bar repaints while every thread of Qt's pool is busy: its fills are not handed
// to them.
TEST(BandedScrollBar, RepaintsWithoutWaitingForQtsThreadPool)
{
    Bars bars;
    bars.set(700, 1234, true);
    bars.shown();
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.waitForDone();
    const int threads = pool.maxThreadCount();
    std::counting_semaphore<> gate(0);
    std::atomic<int> started{0};
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            ++started;
            gate.acquire();
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == threads; }, 10000));
    // Should the repaint wait on the pool after all, the pool is let go after a while.
    std::atomic<bool> done{false};
    std::atomic<bool> letGo{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) {
            letGo = true;
            gate.release(threads);
        }
    });
    bars.banded->setValue(5678);
    bars.banded->repaint();
    done = true;
    watchdog.join();
    if (!letGo)
        gate.release(threads);
    pool.waitForDone();
    EXPECT_FALSE(letGo);
}

} // namespace
} // namespace banded_scroll_bar_test
