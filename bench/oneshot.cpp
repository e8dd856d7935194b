// How soon the end of a short one-shot is reported once its last frame has been played, through
// the machine's real sound device: short sounds in a row (100 by default), as whole files and as
// slices, each started once the one before it has ended. An end's latency runs from the moment
// the device's own clock passes the sound's last frame to the moment the player stops showing
// it as playing. An end not reported within a few seconds of its length is missing. Also shown:
// Play to the end, less the sound's length, which adds the device's own delay (a null sink may
// hold a new stream back for seconds).
// Run by hand, with a sound server running: build/bench/bench_oneshot [--plays N]
// (compare an idle machine with one running `stress-ng --cpu 8` beside it).

#include "BenchSupport.h"

#include "audio/player/AudioPlayer.h"
#include "audio/player/SinkAudioOutput.h"
#include "platform/UserDefaults.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench_oneshot {

namespace {

// Beyond this past its length, an end is counted as missing.
constexpr int missingAfterMs = 4000;

// One clock for the probe and the bench, in nanoseconds.
struct Stamps {
    QElapsedTimer clock;
    qint64 endPlayed = -1;
};

// Sits between the player and the real sound device and notes when the device's clock first
// passes the last frame it was handed: the moment the end was played.
class EndProbe final : public AudioOutput, public RenderSource {
public:
    explicit EndProbe(std::shared_ptr<Stamps> stamps)
        : inner_(std::make_unique<SinkAudioOutput>())
        , stamps_(std::move(stamps))
    {
        // Looked at before the player hears of progress too, which may end and destroy this.
        connect(inner_.get(), &AudioOutput::progressed, this, [this] {
            look();
            emit progressed();
        });
        watch_.setTimerType(Qt::PreciseTimer);
        watch_.setInterval(1);
        connect(&watch_, &QTimer::timeout, this, &EndProbe::look);
    }

    bool start(const OutputFormat& format, RenderSource* source, QString* error) override
    {
        source_ = source;
        total_ = 0;
        endFrame_ = -1;
        watch_.start();
        return inner_->start(format, this, error);
    }
    void stop() override
    {
        watch_.stop();
        inner_->stop();
    }
    void suspend() override { inner_->suspend(); }
    void resume() override { inner_->resume(); }
    bool isActive() const override { return inner_->isActive(); }
    qint64 playedFrames() const override { return inner_->playedFrames(); }
    void replanProgress() override { inner_->replanProgress(); }

    qint64 render(float* interleaved, qint64 frames) override
    {
        const qint64 got = source_->render(interleaved, frames);
        total_ += got;
        // A one-shot runs dry only at its end.
        if (got < frames && total_ > 0 && endFrame_ < 0)
            endFrame_ = total_.load();
        return got;
    }
    bool awaitsEndHeard() const override { return source_->awaitsEndHeard(); }
    ProgressDue nextProgressDue() const override { return source_->nextProgressDue(); }

private:
    void look()
    {
        const qint64 end = endFrame_;
        if (end > 0 && stamps_->endPlayed < 0 && inner_->playedFrames() >= end)
            stamps_->endPlayed = stamps_->clock.nsecsElapsed();
    }

    std::unique_ptr<AudioOutput> inner_;
    std::shared_ptr<Stamps> stamps_;
    RenderSource* source_ = nullptr;
    QTimer watch_;
    std::atomic<qint64> total_ = 0;
    std::atomic<qint64> endFrame_ = -1;
};

struct Kind {
    explicit Kind(const char* name) : name(name) {}
    const char* name;
    std::vector<double> latencies;
    std::vector<double> afterLength;
    int missing = 0;
    // Reported before the device's clock had passed the end.
    int early = 0;
};

void print(const Kind& kind)
{
    const bench::Spread spread = bench::spreadOf(kind.latencies);
    const bench::Spread after = bench::spreadOf(kind.afterLength);
    std::printf("%-5s ends: %zu reported, %d missing, %d before the device played them; after the last frame "
                "played: median %.1f ms, worst %.1f ms; Play to end less the length: median %.0f ms, worst %.0f ms\n",
                kind.name, kind.afterLength.size(), kind.missing, kind.early, spread.median, spread.worst,
                after.median, after.worst);
    std::printf("      each after the last frame (ms):");
    for (const double ms : kind.latencies)
        std::printf(" %.0f", ms);
    std::printf("\n");
}

}

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype playsAt = app.arguments().indexOf("--plays");
    const int plays = playsAt > 0 && playsAt + 1 < app.arguments().size()
                          ? app.arguments().at(playsAt + 1).toInt() : 100;
    bench::printMachine();
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        std::fprintf(stderr, "no audio output device: start a sound server first\n");
        return 1;
    }
    std::printf("device: %s\n", qPrintable(QMediaDevices::defaultAudioOutput().description()));
    QTemporaryDir dir;
    UserDefaults::setStoragePath(dir.path() + QStringLiteral("/settings.ini"));

    // Three lengths, played in turn: the failing order was a short sound after two others.
    const double lengths[] = {0.12, 0.3, 0.5};
    std::vector<SamplePtr> samples;
    for (const double length : lengths) {
        const QString path = dir.path() + QStringLiteral("/hit-%1ms.wav").arg(int(length * 1000));
        if (!bench::writeFile(path, 44100, 2, 16, length, [](int64_t f, int c) {
                return 0.5f * float(std::sin(double(f) * 0.0626 * (c + 1)));
            }))
            return 1;
        samples.push_back(Sample::create(path));
    }

    auto stamps = std::make_shared<Stamps>();
    stamps->clock.start();
    AudioPlayer player([stamps] { return std::make_unique<EndProbe>(stamps); });
    qint64 ended = -1;
    // Both a file's and a slice's end show as the transport no longer playing.
    QObject::connect(&player, &AudioPlayer::isPlayingChanged, &app, [&] {
        if (!player.isPlaying() && ended < 0)
            ended = stamps->clock.nsecsElapsed();
    });
    player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    Kind files("file");
    Kind slices("slice");
    for (int i = 0; i < plays; ++i) {
        const size_t which = size_t(i) % samples.size();
        const bool slice = (i / samples.size()) % 2 == 1;
        const double lengthMs = lengths[which] * 1000;
        stamps->endPlayed = -1;
        ended = -1;
        const qint64 started = stamps->clock.nsecsElapsed();
        if (slice)
            player.playSlice(samples[which], 0);
        else
            player.play(samples[which]);
        const bool reported = bench::waitFor([&] { return ended >= 0; },
                                             int(lengthMs) + missingAfterMs);
        Kind& kind = slice ? slices : files;
        if (reported) {
            kind.afterLength.push_back(double(ended - started) / 1e6 - lengthMs);
            if (stamps->endPlayed < 0 || stamps->endPlayed > ended)
                ++kind.early;
            else
                kind.latencies.push_back(double(ended - stamps->endPlayed) / 1e6);
        } else {
            ++kind.missing;
            std::printf("play %d (%s, %.0f ms): no end after %d ms\n", i + 1, kind.name, lengthMs,
                        int(lengthMs) + missingAfterMs);
            player.stop();
        }
    }
    player.stop();
    print(files);
    print(slices);
    bench::printMachine("at the end");
    return files.missing + slices.missing > 0 ? 1 : 0;
}

} // namespace bench_oneshot
