#include "app/CratewrightApp.h"
#include "app/FontConfigurationAhead.h"
#include "app/InstanceCheck.h"
#include "platform/Preferences.h"

#include "analysis/AudioAnalyzer.h"
#include "model/metadata/MetadataStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A folder of the test's that its children, each a process started anew by a death test, find
// through the environment variable `variable`.
QString folderForChildren(const char* variable)
{
    static QTemporaryDir folder;
    if (qEnvironmentVariableIsEmpty(variable))
        qputenv(variable, QFile::encodeName(folder.path()));
    return qEnvironmentVariable(variable);
}

} // namespace

TEST(InstanceCheck, ASecondStartIsToldAndEnds)
{
    TestSandbox sandbox;
    const QString lockFile = SingleInstanceLock::defaultLockFile();
    QStringList alerts;
    const auto alert = [&](const QString& message) { alerts << message; };

    InstanceCheck running = InstanceCheck::run(lockFile, alert);
    ASSERT_TRUE(running.mayStart);
    EXPECT_TRUE(alerts.isEmpty());

    testing::internal::CaptureStdout();
    const InstanceCheck second = InstanceCheck::run(lockFile, alert);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cratewright is already running.\n");
    EXPECT_FALSE(second.mayStart);
    EXPECT_EQ(alerts, QStringList{"Cratewright is already running."});

    running.lock.reset(); // the first instance quits
    EXPECT_TRUE(InstanceCheck::run(lockFile, alert).mayStart);
}

// Quitting writes what was still pending (the last metadata change, the pitch index, analysis
// results inside their save delay) and leaves nothing running while the process ends: run in
// a child process of its own, which quits the way the application does and then exits.
TEST(ApplicationQuit, PendingWorkReachesTheDiskAndTheProcessEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString root = folderForChildren("CW_QUIT_TEST_FOLDER");
    const QString settings = root + "/settings.ini";
    const QString support = root + "/support";
    constexpr int count = 20000;

    const auto quitAsTheApplicationDoes = [&] {
        UserDefaults::setStoragePath(settings);
        AppPaths::setApplicationSupportOverride(support);
        {
            CratewrightApp app;
            QList<std::pair<QString, QString>> notes;
            for (int i = 0; i < count; ++i)
                notes.append({QStringLiteral("C#"), QStringLiteral("/Lib/%1.wav").arg(i)});
            MetadataStore::shared().setPitchNotes(notes);
            SampleMetadata tagged;
            tagged.tags = {QStringLiteral("kept")};
            MetadataStore::shared().updateMetadata(tagged, QStringLiteral("/Lib/7.wav"));
            CachedAnalysis entry;
            entry.filePath = QStringLiteral("/Lib/7.wav");
            entry.modificationDate = QDateTime::currentDateTime();
            AudioAnalyzer::shared().cache().store(entry);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            qApp->exec();
        }
        std::exit(0);
    };
    EXPECT_EXIT(quitAsTheApplicationDoes(), testing::ExitedWithCode(0), "");

    UserDefaults stored(settings);
    const auto metadata = nlohmann::json::parse(stored.data(Preferences::sampleMetadataCache).value_or("{}").toStdString());
    EXPECT_TRUE(metadata.contains("/Lib/7.wav"));
    const auto pitches = nlohmann::json::parse(stored.data(Preferences::samplePitchIndex).value_or("{}").toStdString());
    EXPECT_EQ(pitches.size(), size_t(count));
    QFile index(support + "/com.cratewright/AnalysisCache/index.json");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(index.readAll().contains("/Lib/7.wav"));
}

// Text laid out at once, while the configuration is still being read on the other thread, is
// measured and matched to a font as in a process that reads it on its own. Each in a child
// process of its own, whose fonts have not been read yet.
TEST(FontConfigurationAhead, TextLaidOutWhileItIsReadMeasuresAsWithoutIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString root = folderForChildren("CW_FONT_TEST_FOLDER");

    const auto layOutInto = [&](const QString& name, bool ahead) {
        if (ahead)
            FontConfigurationAhead::start();
        QFont bold = QApplication::font();
        bold.setBold(true);
        QStringList measured;
        for (const QFont& font : {QApplication::font(), bold}) {
            const QFontMetrics metrics(font);
            measured << QFontInfo(font).family() << QString::number(metrics.height())
                     << QString::number(metrics.horizontalAdvance(QStringLiteral("Kick 01 — 44.1 kHz, 16-bit")));
        }
        QFile out(root + u'/' + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(measured.join(u'\n').toUtf8()) < 0)
            std::exit(1);
        out.close();
        std::exit(0);
    };
    EXPECT_EXIT(layOutInto(QStringLiteral("ahead"), true), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(layOutInto(QStringLiteral("alone"), false), testing::ExitedWithCode(0), "");

    QFile ahead(root + QStringLiteral("/ahead"));
    QFile alone(root + QStringLiteral("/alone"));
    ASSERT_TRUE(ahead.open(QIODevice::ReadOnly) && alone.open(QIODevice::ReadOnly));
    const QByteArray measured = ahead.readAll();
    EXPECT_FALSE(measured.split('\n').value(0).isEmpty()); // a font was found
    EXPECT_EQ(measured, alone.readAll());
}
