#include "model/metadata/MetadataStore.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace process_exit_test {

// A process using the library without the application (a tool, a benchmark) ends cleanly every
// time, wherever its settings' flush thread stands when main returns, with or without an
// application object; with one, its last changes are on disk. The runs overlap, a few per core,
// so that the exits meet a loaded machine.
TEST(ProcessExit, ALibraryOnlyProcessEndsCleanlyEveryTime)
{
    TestSandbox sandbox;
    constexpr int kRuns = 300;
    constexpr int kAtOnce = 16;
    std::deque<std::unique_ptr<QProcess>> running;
    int started = 0;
    int unclean = 0;
    QString firstFailure;
    const auto finish = [&](QProcess& process) {
        if (!process.waitForFinished(60000))
            process.kill(), process.waitForFinished();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ++unclean;
            if (firstFailure.isEmpty())
                firstFailure = process.arguments().join(' ') + ": "
                    + (process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                    : QStringLiteral("exit code %1").arg(process.exitCode()))
                    + "\n" + QString::fromLocal8Bit(process.readAllStandardError());
        }
    };
    while (started < kRuns || !running.empty()) {
        if (started < kRuns && int(running.size()) < kAtOnce) {
            // Most end at once, some while the flush thread settles or writes.
            const int waiting = started % 4 == 0 ? 250 + (started * 37) % 150 : 0;
            auto process = std::make_unique<QProcess>();
            process->start(CW_EXIT_PROBE, {sandbox.path(QStringLiteral("run%1/settings.ini").arg(started)),
                                           started % 2 ? QStringLiteral("app") : QStringLiteral("bare"),
                                           QString::number(waiting)});
            running.push_back(std::move(process));
            ++started;
            continue;
        }
        finish(*running.front());
        running.pop_front();
    }
    EXPECT_EQ(unclean, 0) << firstFailure.toStdString();

    // With an application object the settings were closed before the process tore down.
    UserDefaults written(sandbox.path("run1/settings.ini"));
    EXPECT_TRUE(written.data(Preferences::sampleMetadataCache).value_or("").contains("/Lib/0.wav"));
    EXPECT_TRUE(written.data(Preferences::samplePitchIndex).value_or("").contains("/Lib/0.wav"));
}

} // namespace process_exit_test
