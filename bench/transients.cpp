// Transient detection on a few minutes of drum audio against aubioonset on the same file: the
// time each takes, and the share of the hits the file really holds that each finds within 10 ms.
// Run by hand: build/bench/bench_transients [work folder]

#include "BenchSupport.h"

#include "audio/transients/TransientDetector.h"

#include <QCoreApplication>
#include <QProcess>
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

// Where the generator above puts a hit: every step that is a kick, a snare or a hat.
std::vector<double> trueOnsets(double seconds, double rate)
{
    std::vector<double> times;
    const int64_t step = int64_t(rate * 0.125);
    for (int64_t index = 0; double(index * step) / rate < seconds; ++index)
        if (index % 8 == 0 || index % 8 == 4 || index % 2 == 1)
            times.push_back(double(index * step) / rate);
    return times;
}

// The share of true onsets with a detection no further than `tolerance` seconds away.
double shareFound(const std::vector<double>& truth, std::vector<double> found, double tolerance = 0.010)
{
    std::sort(found.begin(), found.end());
    int hits = 0;
    for (double t : truth) {
        const auto next = std::lower_bound(found.begin(), found.end(), t - tolerance);
        hits += next != found.end() && *next <= t + tolerance ? 1 : 0;
    }
    return truth.empty() ? 0 : double(hits) / double(truth.size());
}

std::vector<double> aubioOnsets(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("aubioonset"), {QStringLiteral("-i"), path});
    process.waitForFinished(-1);
    std::vector<double> times;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        if (ok)
            times.push_back(t);
    }
    return times;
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

    const std::vector<double> truth = trueOnsets(minutes * 60, 44100);
    std::printf("%zu true onsets (kick, snare and hat hits)\n", truth.size());
    for (TransientSensitivity s : allTransientSensitivities()) {
        QList<DetectedTransient> found;
        const double ours = bestOf(3, [&] { found = detectTransients(path, s, {}); });
        std::vector<double> times;
        for (const DetectedTransient& t : found)
            times.push_back(t.timePosition);
        std::printf("ours (%s): %.3f s, %lld onsets, %.1f%% of the true onsets found within 10 ms\n",
                    qPrintable(toString(s)), ours, static_cast<long long>(found.size()),
                    100 * shareFound(truth, times));
    }
    const double aubio = bestToolRun(3, "aubioonset", {"-i", path});
    const std::vector<double> aubioTimes = aubioOnsets(path);
    std::printf("aubioonset: %.3f s, %zu onsets, %.1f%% of the true onsets found within 10 ms\n", aubio,
                aubioTimes.size(), 100 * shareFound(truth, aubioTimes));
    return 0;
}
