#include "audio/player/SinkAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <cstring>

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
        return done * bytesPerFrame_;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    RenderSource* source_;
    int channelCount_;
    qint64 bytesPerFrame_;
    std::array<float, 8192> block_{};
};

namespace {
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
    progressTimer_.setInterval(10);
    connect(&progressTimer_, &QTimer::timeout, this, &AudioOutput::progressed);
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
    progressTimer_.start();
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
    progressTimer_.stop();
}

void SinkAudioOutput::resume()
{
    if (sink_) {
        sink_->resume();
        progressTimer_.start();
    }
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
