#pragma once

#include "library/manager/LibraryManager.h"
#include "support/AudioFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace managertest {

// Runs the event loop until the condition holds; false after the time-out.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Cancels the manager's analysis and waveform pre-caching and waits until both have ended, so
// that no coroutine is left suspended when the test or the process ends.
inline void stopBackgroundWork(LibraryManager& manager)
{
    manager.waveformPrecacher().cancel();
    if (const TaskHandlePtr task = manager.analysisScheduler().backgroundAnalysisTask())
        task->cancel();
    EXPECT_TRUE(waitUntil([&] {
        return !manager.isPrecachingWaveforms() && !manager.waveformPrecacher().isLookingUpWaveforms()
               && !manager.analysisScheduler().backgroundAnalysisTask();
    }));
}

// A manager that, going away, stops its background runs and lets them end.
class TestManager : public LibraryManager {
public:
    ~TestManager() override
    {
        stopBackgroundWork(*this);
        // Model objects released off the main thread are deleted later, on it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

inline void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A short sine at the given rate.
inline void writeAudio(const QString& path, double sampleRate = 44100)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    ASSERT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(0.05, sampleRate), &error))
        << error.toStdString();
}

inline SampleLibraryPtr collection(const QString& url, CollectionType type = BuiltInModule::generic)
{
    return SampleLibrary::create(url, std::nullopt, type);
}

inline SampleLibraryPtr sampleLibrary(const QString& url)
{
    auto library = SampleLibrary::create(url, std::nullopt, BuiltInModule::generic);
    library->setIsMasterLibrary(true);
    return library;
}

inline QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// File names below the library root, in list order.
inline QStringList relativePaths(const QList<SamplePtr>& samples, const QString& root)
{
    QStringList paths;
    for (const SamplePtr& sample : samples)
        paths << sample->url().mid(root.size() + 1);
    return paths;
}

// "name" for a file, "name*" for a bank-information item, "name/(children)" for a folder.
inline QString dump(const QList<FileSystemItemPtr>& items)
{
    QStringList parts;
    for (const FileSystemItemPtr& item : items) {
        const QString name = lastComponent(item->url());
        if (item->isFolder())
            parts << name + "/(" + dump(item->children().value_or(QList<FileSystemItemPtr>{})) + ")";
        else if (item->metadataType() == MetadataFileType::squidBankInfo)
            parts << name + "*";
        else
            parts << name;
    }
    return parts.join(' ');
}

inline QStringList itemNames(const std::optional<QList<FileSystemItemPtr>>& items)
{
    QStringList out;
    for (const auto& item : items.value_or(QList<FileSystemItemPtr>{}))
        out << item->name();
    return out;
}

inline QStringList sampleURLs(const QList<SamplePtr>& samples)
{
    QStringList out;
    for (const auto& sample : samples)
        out << sample->url();
    return out;
}

} // namespace managertest
