#include "library/manager/LibraryManager.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "platform/CancellablePause.h"
#include "platform/LibraryAccess.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace std::chrono_literals;

namespace {

// One low-priority thread: pre-caching must not compete with the analyses the user waits for.
QThreadPool& precachePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

} // namespace

void LibraryManager::finishForQuit()
{
    if (backgroundAnalysisTask_)
        backgroundAnalysisTask_->cancel();
    if (waveformPrecacheTask_)
        waveformPrecacheTask_->cancel();
    // Cancelled runs start nothing new once the event loop has stopped; what is already
    // running ends, and its results are written before the process goes.
    precachePool().waitForDone();
    WaveformGenerator::shared().waveformCache().waitForFileWork();
    AudioAnalyzer::shared().finishPendingWork();
}

void LibraryManager::precacheWaveforms(const SampleLibraryPtr& library)
{
    if (waveformPrecacheTask_)
        waveformPrecacheTask_->cancel();

    const QString name = library->name();
    const QString url = library->url();
    // The lookup also pulls waveforms cached on disk into memory for the rows about to be drawn.
    WaveformCache& cache = WaveformGenerator::shared().waveformCache();
    const QList<SamplePtr> samples = library->samples();
    QStringList paths;
    paths.reserve(samples.size());
    for (const SamplePtr& sample : samples)
        paths.append(sample->url());
    const QList<bool> cached = cache.loadMonoWaveforms(paths, precacheWaveformPoints);
    QList<SamplePtr> missing;
    for (qsizetype i = 0; i < samples.size(); ++i)
        if (!cached.at(i))
            missing.append(samples.at(i));
    if (missing.isEmpty())
        return;

    setIsPrecachingWaveforms(true);
    setPrecachingLibraryName(name);
    setPrecachingProgress(0);
    auto handle = std::make_shared<TaskHandle>();
    setWaveformPrecacheTask(handle);
    runWaveformPrecache(url, missing, handle);
}

QCoro::Task<> LibraryManager::runWaveformPrecache(QString libraryURL, QList<SamplePtr> samples,
                                                  TaskHandlePtr handle)
{
    QPointer<LibraryManager> self(this);
    if (!self)
        co_return;
    const std::stop_token token = handle->token();
    LibraryAccess access(libraryURL);

    const qsizetype total = samples.size();
    for (qsizetype k = 1; k <= total; ++k) {
        if (token.stop_requested())
            break;
        const QString path = samples.at(k - 1)->url();
        // A file that cannot be read is simply tried again by a later run.
        QFuture<void> generating = QtConcurrent::run(&precachePool(), [path] {
            WaveformGenerator::shared().generateWaveform(path, precacheWaveformPoints);
        });
        co_await generating;
        // A cancelled run must not overwrite the status of the run that replaced it.
        if ((k % 5 == 0 || k == total) && self && self->waveformPrecacheTask_ == handle)
            self->setPrecachingProgress(double(k) / double(total));
        CancellablePause pause(10ms, token);
        co_await pause;
    }

    access.stop();
    if (self && self->waveformPrecacheTask_ == handle) {
        self->setIsPrecachingWaveforms(false);
        self->setPrecachingLibraryName(QString());
        self->setPrecachingProgress(0);
    }
}
