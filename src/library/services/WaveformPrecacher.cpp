#include "library/services/WaveformPrecacher.h"

#include "audio/waveform/WaveformGenerator.h"
#include "platform/BackgroundPool.h"
#include "platform/CancellablePause.h"
#include "platform/FetchAhead.h"
#include "platform/LibraryAccess.h"
#include "platform/Observable.h"

#include <QCoreApplication>
#include <QEvent>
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
    static BackgroundPool* pool = new BackgroundPool(1, QThread::LowPriority);
    return *pool;
}

} // namespace

WaveformPrecacher::WaveformPrecacher(WaveformGenerator& generator) : generator_(generator) {}

WaveformPrecacher::~WaveformPrecacher() { cancel(); }

void WaveformPrecacher::cancel()
{
    ++request_;
    if (waveformPrecacheTask_)
        waveformPrecacheTask_->cancel();
}

void WaveformPrecacher::waitForWork()
{
    lookup_.waitForFinished();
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
    cancel();
    // The lookup also pulls waveforms cached on disk into memory for the rows about to be drawn.
    // It reads the samples' own paths: they stay as they are while this thread waits for it.
    const QList<SamplePtr> samples = library->samples();
    std::vector<QStringView> paths;
    paths.reserve(size_t(samples.size()));
    for (const SamplePtr& sample : samples)
        paths.emplace_back(sample->url());
    start(library, samples, generator_.waveformCache().loadMonoWaveforms(paths, waveformPoints));
}

namespace {

class LookupRequest : public QEvent {
public:
    LookupRequest(SampleLibraryPtr library, quint64 request)
        : QEvent(type()), library(std::move(library)), request(request)
    {
    }

    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

    SampleLibraryPtr library;
    quint64 request;
};

} // namespace

void WaveformPrecacher::precacheWaveformsInBackground(const SampleLibraryPtr& library)
{
    cancel();
    ++lookups_;
    // The lookup reads every cached waveform file of the library on the waveforms' threads, which
    // at a start would compete for the cores with the window's first frame of the library. Posted
    // at the paints' own low priority, the request is taken after the frames already asked for.
    QCoreApplication::postEvent(this, new LookupRequest(library, request_), Qt::LowEventPriority);
}

void WaveformPrecacher::customEvent(QEvent* event)
{
    if (event->type() != LookupRequest::type()) {
        QObject::customEvent(event);
        return;
    }
    auto& requested = *static_cast<LookupRequest*>(event);
    if (requested.request != request_) {
        --lookups_;
        return;
    }
    QCoro::Task<> lookup = lookUpAndPrecache(std::move(requested.library), requested.request);
    Q_UNUSED(lookup); // runs on to its end
}

QCoro::Task<> WaveformPrecacher::lookUpAndPrecache(SampleLibraryPtr library, quint64 request)
{
    QPointer<WaveformPrecacher> self(this);
    const QList<SamplePtr> samples = library->samples();
    // Copied here, since a path may change on this thread meanwhile. For a large library each
    // sample and each path's header is far out of the cache: asked for ahead, the sample first.
    QStringList paths;
    paths.reserve(samples.size());
    constexpr qsizetype kAhead = 8;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (i + 2 * kAhead < samples.size())
            __builtin_prefetch(&samples.at(i + 2 * kAhead)->url());
        if (i + kAhead < samples.size())
            FetchAhead::text(samples.at(i + kAhead)->url());
        paths.append(samples.at(i)->url());
    }
    WaveformCache* cache = &generator_.waveformCache();
    lookup_ = QtConcurrent::run(&BackgroundPools::waveforms(),
                                [cache, paths] { return cache->loadMonoWaveforms(paths, waveformPoints); });
    QFuture<QList<bool>> looking = lookup_;
    QList<bool> cached = co_await looking;
    if (!self)
        co_return;
    --self->lookups_;
    if (self->request_ == request)
        self->start(library, samples, std::move(cached));
}

void WaveformPrecacher::start(const SampleLibraryPtr& library, const QList<SamplePtr>& samples, QList<bool> cached)
{
    const qsizetype missing = cached.count(false);
    if (missing == 0)
        return;

    setIsPrecachingWaveforms(true);
    setPrecachingLibraryName(library->name());
    setPrecachingProgress(0);
    auto handle = std::make_shared<TaskHandle>();
    setWaveformPrecacheTask(handle);
    runWaveformPrecache(library->url(), samples, std::move(cached), missing, handle);
}

QCoro::Task<> WaveformPrecacher::runWaveformPrecache(QString libraryURL, QList<SamplePtr> samples,
                                                  QList<bool> cached, qsizetype missing, TaskHandlePtr handle)
{
    QPointer<WaveformPrecacher> self(this);
    if (!self)
        co_return;
    const std::stop_token token = handle->token();
    WaveformGenerator& generator = generator_;
    LibraryAccess access(libraryURL);

    qsizetype k = 0;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (cached.at(i))
            continue;
        if (token.stop_requested())
            break;
        ++k;
        const QString path = samples.at(i)->url();
        // A file that cannot be read is simply tried again by a later run.
        QFuture<void> generating = QtConcurrent::run(&precachePool(), [&generator, path] {
            generator.generateWaveform(path, waveformPoints);
        });
        co_await generating;
        // A cancelled run must not overwrite the status of the run that replaced it.
        if ((k % 5 == 0 || k == missing) && self && self->waveformPrecacheTask_ == handle)
            self->setPrecachingProgress(double(k) / double(missing));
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
