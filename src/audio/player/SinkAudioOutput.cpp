#include "audio/player/SinkAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

// Feeds the sink from a render source. The sink may read on its own thread, so reading neither
// allocates nor frees: frames pass through a fixed block.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(RenderSource* source, int channelCount)
        : source_(source)
        , channelCount_(std::max(1, channelCount))
        , bytesPerFrame_(static_cast<qint64>(sizeof(float)) * channelCount_)
    {
    }

    bool isSequential() const override { return true; }
    // The stream never ends by itself; the player stops the sink.
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override { return 1 << 20; }
    // Frames handed to the sink so far; read on the main thread.
    qint64 taken() const { return taken_.load(std::memory_order_relaxed); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 frames = maxSize / bytesPerFrame_;
        const qint64 blockFrames = std::max<qint64>(1, qint64(block_.size()) / channelCount_);
        qint64 done = 0;
        while (done < frames) {
            const qint64 want = std::min(frames - done, blockFrames);
            // `data` need not be aligned for floats.
            const qint64 got = std::clamp<qint64>(source_->render(block_.data(), want), 0, want);
            std::memcpy(data + done * bytesPerFrame_, block_.data(), static_cast<size_t>(got * bytesPerFrame_));
            done += got;
            if (got < want)
                break;
        }
        taken_.fetch_add(done, std::memory_order_relaxed);
        return done * bytesPerFrame_;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    RenderSource* source_;
    int channelCount_;
    qint64 bytesPerFrame_;
    std::array<float, 8192> block_{};
    std::atomic<qint64> taken_ = 0;
};

namespace {
// The wait between progress reports: no end needs finer timing than 10 ms, and a file that
// breaks off early must not be heard to end much later than it does.
constexpr int shortestProgressMs = 10;
constexpr int longestProgressMs = 250;

QString sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("The audio device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("The audio device failed while playing");
    case QAudio::UnderrunError:
    case QAudio::NoError:
        break;
    case QAudio::FatalError:
        return QStringLiteral("The audio device is not usable");
    }
    return {};
}
}

SinkAudioOutput::SinkAudioOutput(QObject* parent)
    : AudioOutput(parent)
{
    // Reports come when the source's next buffer end or stream end is due, not on a steady
    // tick: a looping file needs a few a second, a looping slice a few a pass.
    progressTimer_.setSingleShot(true);
    progressTimer_.setTimerType(Qt::PreciseTimer);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        emit progressed();
        planProgress();
    });
}

SinkAudioOutput::~SinkAudioOutput()
{
    stop();
}

bool SinkAudioOutput::start(const OutputFormat& format, RenderSource* source, QString* error)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        if (error)
            *error = QStringLiteral("No audio output device is available");
        return false;
    }
    QAudioFormat audioFormat;
    audioFormat.setSampleRate(format.sampleRate);
    audioFormat.setChannelCount(format.channelCount);
    audioFormat.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(audioFormat)) {
        if (error)
            *error = QStringLiteral("The audio device cannot play this format");
        return false;
    }
    format_ = format;
    source_ = source;
    device_ = std::make_unique<RenderDevice>(source, format.channelCount);
    device_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, audioFormat);
    sink_->start(device_.get());
    if (const QString text = sinkErrorText(sink_->error()); !text.isEmpty()) {
        if (error)
            *error = text;
        sink_.reset();
        device_.reset();
        return false;
    }
    suspended_ = false;
    planProgress();
    return true;
}

void SinkAudioOutput::stop()
{
    progressTimer_.stop();
    if (sink_) {
        sink_->stop();
        sink_.reset();
    }
    device_.reset();
}

void SinkAudioOutput::suspend()
{
    if (sink_)
        sink_->suspend();
    suspended_ = true;
    progressTimer_.stop();
}

void SinkAudioOutput::resume()
{
    if (sink_) {
        sink_->resume();
        suspended_ = false;
        planProgress();
    }
}

void SinkAudioOutput::replanProgress()
{
    // A sink that found nothing to read waits to hear that there is more.
    if (device_)
        emit device_->readyRead();
    planProgress();
}

void SinkAudioOutput::planProgress()
{
    if (!sink_ || suspended_ || format_.sampleRate <= 0) {
        progressTimer_.stop();
        return;
    }
    const ProgressDue due = source_->nextProgressDue();
    const qint64 played = playedFrames();
    double frames = std::numeric_limits<double>::infinity();
    if (due.taken) {
        // The sink may take a burst at once (filling its buffer when it starts, or after it ran
        // short), so no later than halfway to when it would run dry either.
        frames = std::min(double(*due.taken - device_->taken()), double(*due.taken - played) / 2);
    }
    if (due.played)
        frames = std::min(frames, double(*due.played - played));
    // A millisecond past the due point, so that the report lands after it rather than just before.
    const double ms = std::ceil(frames * 1000.0 / format_.sampleRate) + 1;
    progressTimer_.start(int(std::clamp(ms, double(shortestProgressMs), double(longestProgressMs))));
}

bool SinkAudioOutput::isActive() const
{
    return sink_ != nullptr;
}

qint64 SinkAudioOutput::playedFrames() const
{
    if (!sink_)
        return 0;
    return sink_->processedUSecs() * format_.sampleRate / 1000000;
}
