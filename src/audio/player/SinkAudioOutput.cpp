#include "audio/player/SinkAudioOutput.h"

#include "audio/player/RenderDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <limits>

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
    // Unbuffered: the source renders only what the sink asks for, when it asks.
    device_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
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
    return device_->sourceFrames(sink_->processedUSecs() * format_.sampleRate / 1000000);
}
