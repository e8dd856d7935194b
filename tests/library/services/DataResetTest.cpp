/*
 * Runs a DataReset inside a sandbox and checks what it removes, what it leaves alone and when its
 * three store callbacks run. The callbacks clear nothing: they record their name and whether the
 * awaiting coroutine had already resumed.
 */
#include "library/services/DataReset.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QSettings>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

TEST(DataResetTest, RemovesDefaultsAndCacheFoldersThenClearsTheStoresInOrder)
{
    TestSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBoolean("showHiddenFiles", true);
    defaults.setData("LibraryBookmarks", "{}");
    const QString bundle = AppPaths::bundleSupport();
    ASSERT_TRUE(QDir().mkpath(bundle + "/AnalysisCache"));
    // The nested folder makes the cache folder non-empty, so removing it has to be recursive.
    ASSERT_TRUE(QDir().mkpath(bundle + "/WaveformCache/deep"));
    ASSERT_TRUE(QDir().mkpath(AppPaths::appSupport() + "/presets"));

    QStringList order;
    bool ended = false;
    QList<bool> endedAtClear;
    const auto clearing = [&](const QString& store) {
        // The name is copied because the parameter refers to a temporary that is gone when the
        // callback runs.
        return [&, store] {
            order << store;
            endedAtClear << ended;
        };
    };
    const DataReset reset{clearing("metadata"), clearing("analysis"), clearing("waveforms")};
    // The lambda object lives until waitFor returns, so its captures stay valid while the
    // coroutine is suspended.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        QCoro::Task<> running = reset.run();
        co_await running;
        ended = true;
    }());

    EXPECT_FALSE(defaults.contains("showHiddenFiles"));
    EXPECT_FALSE(defaults.contains("LibraryBookmarks"));
    EXPECT_FALSE(QDir(bundle + "/AnalysisCache").exists());
    EXPECT_FALSE(QDir(bundle + "/WaveformCache").exists());
    EXPECT_TRUE(QDir(AppPaths::appSupport() + "/presets").exists()) << "templates are not touched";

    // The callbacks come after the task has ended, so the event loop must turn before they can be
    // counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QStringList{"metadata", "analysis", "waveforms"}));
    EXPECT_EQ(endedAtClear, (QList<bool>{true, true, true})) << "the stores are cleared after the task has ended";
    // The file itself holds nothing either.
    QSettings file(sandbox.settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(file.allKeys().isEmpty());
}

} // namespace
