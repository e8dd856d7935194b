#include "library/services/WaveformPrecacher.h"

#include "audio/waveform/WaveformGenerator.h"
#include "platform/CancellablePause.h"
#include "platform/LibraryAccess.h"
#include "platform/Observable.h"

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

WaveformPrecacher::WaveformPrecacher(WaveformGenerator& generator) : generator_(generator) {}

WaveformPrecacher::~WaveformPrecacher() { cancel(); }

void WaveformPrecacher::cancel()
{
    if (waveformPrecacheTask_)
        waveformPrecacheTask_->cancel();
}

void WaveformPrecacher::waitForWork()
{
    precachePool().waitForDone();
    generator_.waveformCache().waitForFileWork();
}

void WaveformPrecacher::setIsPrecachingWaveforms(bool value)
{
    setObservable(this, isPrecachingWaveforms_, value, &WaveformPrecacher::isPrecachingWaveformsChanged);
}

void WaveformPrecacher::setPrecachingLibraryName(const QString& value)
{
    setObservable(this, precachingLibraryName_, value, &WaveformPrecacher::precachingLibraryNameChanged);
}

void WaveformPrecacher::setPrecachingProgress(double value)
{
    setObservable(this, precachingProgress_, value, &WaveformPrecacher::precachingProgressChanged);
}

void WaveformPrecacher::setWaveformPrecacheTask(const TaskHandlePtr& task)
{
    setObservable(this, waveformPrecacheTask_, task, &WaveformPrecacher::waveformPrecacheTaskChanged);
}

void WaveformPrecacher::precacheWaveforms(const SampleLibraryPtr& library)
{
    if (waveformPrecacheTask_)
        waveformPrecacheTask_->cancel();

    const QString name = library->name();
    const QString url = library->url();
    // The lookup also pulls waveforms cached on disk into memory for the rows about to be drawn.
    WaveformCache& cache = generator_.waveformCache();
    const QList<SamplePtr> samples = library->samples();
    QStringList paths;
    paths.reserve(samples.size());
    for (const SamplePtr& sample : samples)
        paths.append(sample->url());
    const QList<bool> cached = cache.loadMonoWaveforms(paths, waveformPoints);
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

QCoro::Task<> WaveformPrecacher::runWaveformPrecache(QString libraryURL, QList<SamplePtr> samples,
                                                  TaskHandlePtr handle)
{
    QPointer<WaveformPrecacher> self(this);
    if (!self)
        co_return;
    const std::stop_token token = handle->token();
    WaveformGenerator& generator = generator_;
    LibraryAccess access(libraryURL);

    const qsizetype total = samples.size();
    for (qsizetype k = 1; k <= total; ++k) {
        if (token.stop_requested())
            break;
        const QString path = samples.at(k - 1)->url();
        // A file that cannot be read is simply tried again by a later run.
        QFuture<void> generating = QtConcurrent::run(&precachePool(), [&generator, path] {
            generator.generateWaveform(path, waveformPoints);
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
