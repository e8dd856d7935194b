// Transient detection on a few minutes of drum audio against aubioonset on the same file.
// Run by hand: build/bench/bench_transients [work folder]

#include "BenchSupport.h"

#include "audio/transients/TransientDetector.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace bench;

namespace {

// Kick, snare and hat hits on a 16th-note grid at 120 bpm, with a quiet bed of noise.
float drums(int64_t frame, double rate)
{
    const int64_t step = int64_t(rate * 0.125);
    const int64_t index = frame / step;
    const double t = double(frame % step) / rate;
    uint32_t x = uint32_t(frame * 2654435761u);
    x ^= x >> 15;
    const double noise = double(x & 0xffff) / 65535.0 - 0.5;
    double v = 0.002 * noise;
    if (index % 8 == 0)
        v += 0.9 * std::exp(-t / 0.08) * std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-t / 0.02)) * t);
    if (index % 8 == 4)
        v += 0.6 * std::exp(-t / 0.05) * (0.5 * std::sin(2 * std::numbers::pi * 190 * t) + noise);
    if (index % 2 == 1)
        v += 0.25 * std::exp(-t / 0.01) * noise;
    return float(v);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(dir);
    const QString path = dir + "/drums.wav";
    const double minutes = 4;
    writeFile(path, 44100, 2, 16, minutes * 60, [](int64_t f, int) { return drums(f, 44100); });

    for (TransientSensitivity s : allTransientSensitivities()) {
        qsizetype found = 0;
        const double ours = bestOf(3, [&] { found = detectTransients(path, s, {}).size(); });
        std::printf("ours (%s): %.3f s, %lld onsets\n", qPrintable(toString(s)), ours,
                    static_cast<long long>(found));
    }
    const double aubio = bestToolRun(3, "aubioonset", {"-i", path});
    std::printf("aubioonset: %.3f s\n", aubio);
    return 0;
}
