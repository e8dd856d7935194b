#include "model/metadata/MetadataStore.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace process_exit_test {

// A process using the library without the application (a tool, a benchmark) ends cleanly every
// time, wherever its settings' flush thread stands when main returns, with or without an
// application object; with one, its last changes are on disk. The runs overlap, several per
// core, so that the exits meet a loaded machine.
TEST(ProcessExit, ALibraryOnlyProcessEndsCleanlyEveryTime)
{
    TestSandbox sandbox;
#ifdef __SANITIZE_ADDRESS__
    // Each start under the sanitizers costs ten times as much, and a use of what is gone fails
    // a run even where it would not crash: fewer runs, and without the leak check at each
    // child's end, which costs more than the child's run. The rare exits are the normal
    // build's to meet.
    constexpr int kRuns = 20;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
#else
    constexpr int kRuns = 240;
#endif
    constexpr int kAtOnce = 16;
    int started = 0;
    int endedRuns = 0;
    int unclean = 0;
    QString firstFailure;
    QEventLoop loop;
    std::function<void()> startNext = [&] {
        // Most end at once, some while the flush thread settles or writes.
        const int waiting = started % 8 == 0 ? 250 + (started * 37) % 150 : 0;
        // Half with an application object, those that wait among them.
        const bool app = (started + started / 8) % 2;
        auto* process = new QProcess(&loop);
#ifdef __SANITIZE_ADDRESS__
        process->setProcessEnvironment(environment);
#endif
        const auto ended = [&, process](int code, QProcess::ExitStatus status) {
            if ((status != QProcess::NormalExit || code != 0) && unclean++ == 0)
                firstFailure = process->arguments().join(' ') + ": "
                    + (status == QProcess::CrashExit ? QStringLiteral("crashed or did not start")
                                                      : QStringLiteral("exit code %1").arg(code))
                    + "\n" + QString::fromLocal8Bit(process->readAllStandardError());
            process->deleteLater();
            if (++endedRuns == kRuns)
                loop.quit();
            else if (started < kRuns)
                startNext();
        };
        QObject::connect(process, &QProcess::finished, &loop, ended);
        QObject::connect(process, &QProcess::errorOccurred, &loop, [ended](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended(-1, QProcess::CrashExit);
        });
        process->start(CW_EXIT_PROBE, {sandbox.path(QStringLiteral("run%1/settings.ini").arg(started)),
                                       app ? QStringLiteral("app") : QStringLiteral("bare"), QString::number(waiting)});
        ++started;
    };
    for (int i = 0; i < kAtOnce; ++i)
        startNext();
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(endedRuns, kRuns) << "every run ended within the time-out";
    EXPECT_EQ(unclean, 0) << firstFailure.toStdString();

    // With an application object the settings were closed before the process tore down.
    UserDefaults written(sandbox.path("run1/settings.ini"));
    EXPECT_TRUE(written.data(Preferences::sampleMetadataCache).value_or("").contains("/Lib/0.wav"));
    EXPECT_TRUE(written.data(Preferences::samplePitchIndex).value_or("").contains("/Lib/0.wav"));
}

} // namespace process_exit_test
