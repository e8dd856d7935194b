// How soon the end of a short one-shot is reported once its last frame has been played, through
// the machine's real sound device: 100 short sounds in a row, as whole files and as slices,
// each started once the one before it has ended. An end's latency is the time from Play to the
// report, less the sound's length: it includes the device's own delay before the first frame
// is heard, so it is an upper bound. An end not reported within a few seconds is missing.
// Run by hand, with a sound server running: build/bench/bench_oneshot [--plays N]
// (compare an idle machine with one running `stress-ng --cpu 8` beside it).

#include "BenchSupport.h"

#include "audio/player/AudioPlayer.h"
#include "platform/UserDefaults.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace bench_oneshot {

namespace {

// Beyond this past its length, an end is counted as missing.
constexpr int missingAfterMs = 4000;

struct Kind {
    explicit Kind(const char* name) : name(name) {}
    const char* name;
    std::vector<double> latencies;
    int missing = 0;
};

void print(const Kind& kind)
{
    const bench::Spread spread = bench::spreadOf(kind.latencies);
    std::printf("%-6s ends: %3zu reported, %d missing; latency after the last frame: median %.0f ms, worst %.0f ms\n",
                kind.name, kind.latencies.size(), kind.missing, spread.median, spread.worst);
    std::printf("       each (ms):");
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

    AudioPlayer player;
    player.setSlicePlaybackMode(SlicePlaybackMode::oneshot);
    Kind files("file");
    Kind slices("slice");
    for (int i = 0; i < plays; ++i) {
        const size_t which = size_t(i) % samples.size();
        const bool slice = (i / samples.size()) % 2 == 1;
        const double lengthMs = lengths[which] * 1000;
        QElapsedTimer clock;
        clock.start();
        if (slice)
            player.playSlice(samples[which], 0);
        else
            player.play(samples[which]);
        const bool ended = bench::waitFor([&] { return slice ? !player.isPlayingSlice() : !player.isPlaying(); },
                                          int(lengthMs) + missingAfterMs);
        Kind& kind = slice ? slices : files;
        if (ended) {
            kind.latencies.push_back(bench::milliseconds(clock) - lengthMs);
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
