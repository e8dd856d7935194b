// Transient detection against aubioonset on the same synthetic drum files, whose true onsets are
// known: for each file and tool, the share of true onsets found within 10 ms, the mean offset of
// those found, and the CPU time of a whole process (start-up included) — ours is this program
// run again in detection mode. Each tool's start-up alone is printed beside it.
// Run by hand: build/bench/bench_transients [work folder]
// (build/bench/bench_transients --detect FILE Normal|High prints the onsets of one file.)

#include "BenchSupport.h"

#include "audio/transients/TransientDetector.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace bench_transients {

using namespace bench;

namespace {

constexpr double kRate = 44100;
constexpr double kSeconds = 60;
constexpr double kTolerance = 0.010;

enum class Hit { kick, snare, hat, click };

struct TimedHit {
    double time;
    Hit hit;
    float level;
};

struct Track {
    const char* name;
    std::vector<TimedHit> hits;
    float bed = 0; // level of a noise bed under the hits; 0 is digital silence
};

float noiseAt(int64_t frame)
{
    uint32_t x = uint32_t(frame * 2654435761u);
    x ^= x >> 15;
    x *= 0x5bd1e995;
    x ^= x >> 13;
    return float(double(x & 0xffff) / 65535.0 - 0.5);
}

// One hit's sound t seconds after it starts (frame is for the noise).
double hitSound(Hit hit, double t, int64_t frame)
{
    constexpr double pi = std::numbers::pi;
    switch (hit) {
    case Hit::kick:
        return 0.9 * std::exp(-t / 0.08) * std::sin(2 * pi * (50 + 80 * std::exp(-t / 0.02)) * t);
    case Hit::snare:
        return 0.6 * std::exp(-t / 0.05) * (0.5 * std::sin(2 * pi * 190 * t) + noiseAt(frame));
    case Hit::hat:
        return 0.25 * std::exp(-t / 0.01) * noiseAt(frame);
    case Hit::click:
        return t == 0 ? 1.0 : 0.0;
    }
    return 0;
}

// A bar pattern repeated over the file: `steps` per bar, each step `step` seconds, and the hits
// each step holds.
std::vector<TimedHit> pattern(double step, int steps, const std::function<std::vector<Hit>(int)>& at)
{
    std::vector<TimedHit> hits;
    for (int index = 0; index * step < kSeconds - 0.5; ++index)
        for (Hit hit : at(index % steps))
            hits.push_back({index * step, hit, 1.0f});
    return hits;
}

std::vector<Track> tracks()
{
    std::vector<Track> all;
    // Kick, snare and a hat on every off-beat 16th at 120 bpm, over a quiet noise bed.
    all.push_back({"groove, 120 bpm", pattern(0.125, 8, [](int s) {
                       std::vector<Hit> h;
                       if (s == 0)
                           h.push_back(Hit::kick);
                       if (s == 4)
                           h.push_back(Hit::snare);
                       if (s % 2 == 1)
                           h.push_back(Hit::hat);
                       return h;
                   }),
                   0.002f});
    // Kick and snare alone on digital silence, 90 bpm 8ths.
    all.push_back({"kick and snare on silence", pattern(60.0 / 90 / 2, 4, [](int s) {
                       return s == 0 ? std::vector<Hit>{Hit::kick}
                                     : s == 2 ? std::vector<Hit>{Hit::snare} : std::vector<Hit>{};
                   })});
    // Hats on every 16th at 160 bpm with kick and snare, over a noise bed.
    all.push_back({"busy hats, 160 bpm", pattern(60.0 / 160 / 4, 8, [](int s) {
                       std::vector<Hit> h{Hit::hat};
                       if (s == 0)
                           h.push_back(Hit::kick);
                       if (s == 4)
                           h.push_back(Hit::snare);
                       return h;
                   }),
                   0.002f});
    // One-sample clicks of varying level on digital silence, every 0.3 s.
    Track clicks{"lone clicks on silence", pattern(0.3, 1, [](int) { return std::vector<Hit>{Hit::click}; })};
    for (size_t i = 0; i < clicks.hits.size(); ++i)
        clicks.hits[i].level = 0.3f + 0.6f * float(i % 7) / 6.0f;
    all.push_back(clicks);
    return all;
}

bool writeTrack(const QString& path, const Track& track)
{
    std::vector<float> mono(size_t(kRate * kSeconds), 0.0f);
    for (const TimedHit& h : track.hits) {
        const auto first = int64_t(std::llround(h.time * kRate));
        const int64_t length = h.hit == Hit::click ? 1 : int64_t(0.5 * kRate);
        for (int64_t i = 0; i < length && first + i < int64_t(mono.size()); ++i)
            mono[size_t(first + i)] += float(h.level * hitSound(h.hit, double(i) / kRate, first + i));
    }
    if (track.bed > 0)
        for (size_t f = 0; f < mono.size(); ++f)
            mono[f] += track.bed * noiseAt(int64_t(f) * 7 + 3);
    return writeFile(path, kRate, 2, 16, kSeconds, [&](int64_t f, int) { return mono[size_t(f)]; });
}

// Steps holding more than one hit are one onset.
std::vector<double> trueOnsets(const Track& track)
{
    std::vector<double> times;
    for (const TimedHit& h : track.hits)
        times.push_back(std::llround(h.time * kRate) / kRate);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

struct Score {
    double recall = 0;
    std::optional<double> meanOffsetMs; // none when nothing was found
};

// For each true onset, the nearest detection within the tolerance, if any.
Score score(const std::vector<double>& truth, std::vector<double> found)
{
    std::sort(found.begin(), found.end());
    int hits = 0;
    double offsets = 0;
    for (double t : truth) {
        const auto next = std::lower_bound(found.begin(), found.end(), t);
        double best = 1e9;
        if (next != found.end())
            best = *next - t;
        if (next != found.begin() && t - *(next - 1) < std::fabs(best))
            best = *(next - 1) - t;
        if (std::fabs(best) <= kTolerance) {
            ++hits;
            offsets += best;
        }
    }
    Score result;
    result.recall = truth.empty() ? 0 : double(hits) / double(truth.size());
    if (hits > 0)
        result.meanOffsetMs = 1000 * offsets / hits;
    return result;
}

std::vector<double> onsetsPrinted(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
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

int detectMode(const QString& path, const QString& sensitivity)
{
    const auto s = transientSensitivityFromString(sensitivity);
    if (!s)
        return 2;
    for (const DetectedTransient& t : detectTransients(path, *s, {}))
        std::printf("%.6f\n", t.timePosition);
    return 0;
}

struct Tool {
    QString label;
    QString program;
    QStringList arguments; // the file is appended
};

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--detect")
        return detectMode(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(dir);
    const QString self = bench::selfPath();
    std::vector<Tool> tools;
    for (TransientSensitivity s : allTransientSensitivities())
        tools.push_back({QStringLiteral("ours (%1)").arg(toString(s)), self, {QStringLiteral("--detect"), "", toString(s)}});
    tools.push_back({QStringLiteral("aubioonset"), QStringLiteral("aubioonset"), {QStringLiteral("-i"), ""}});
    auto argumentsFor = [](const Tool& tool, const QString& file) {
        QStringList arguments = tool.arguments;
        arguments[arguments.indexOf(QString())] = file;
        return arguments;
    };

    std::printf("Transient detection on synthetic drum files (%.0f s, %.0f Hz stereo 16-bit) with known onsets.\n"
                "Time: CPU seconds (user + system) of one whole process, best of 3; recall: true onsets with a\n"
                "detection within %.0f ms; offset: mean of detection minus true onset over those found.\n\n",
                kSeconds, kRate, kTolerance * 1000);

    const QString blip = dir + "/blip.wav";
    writeFile(blip, kRate, 2, 16, 0.2, [](int64_t, int) { return 0.0f; });
    std::printf("start-up alone (a silent 0.2 s file), best of 5:");
    for (size_t i = 0; i < tools.size(); ++i)
        if (i == 0 || tools[i].program != tools[i - 1].program)
            std::printf("  %s %.3f s", i == 0 ? "ours" : qPrintable(tools[i].label),
                        bestToolRun(5, tools[i].program, argumentsFor(tools[i], blip)));
    std::printf("\n\n%-26s %6s  %-14s %7s %6s %7s %10s\n", "file", "onsets", "tool", "CPU s", "found", "recall",
                "offset");

    std::vector<double> totals(tools.size(), 0);
    for (const Track& track : tracks()) {
        const QString path = dir + "/" + QString(track.name).replace(' ', '_').remove(',') + ".wav";
        if (!writeTrack(path, track))
            return 1;
        const std::vector<double> truth = trueOnsets(track);
        for (size_t i = 0; i < tools.size(); ++i) {
            const QStringList arguments = argumentsFor(tools[i], path);
            const double cpu = bestToolRun(3, tools[i].program, arguments);
            totals[i] += cpu;
            const std::vector<double> found = onsetsPrinted(tools[i].program, arguments);
            const Score s = score(truth, found);
            const QByteArray onsets = i == 0 ? QByteArray::number(qulonglong(truth.size())) : QByteArray();
            const QByteArray offset = s.meanOffsetMs ? QByteArray::number(*s.meanOffsetMs, 'f', 1) + " ms" : "-";
            std::printf("%-26s %6s  %-14s %7.3f %6zu %6.1f%% %10s\n", i == 0 ? track.name : "", onsets.constData(),
                        qPrintable(tools[i].label), cpu, found.size(), 100 * s.recall, offset.constData());
        }
    }
    std::printf("\nall files:");
    for (size_t i = 0; i < tools.size(); ++i)
        std::printf("  %s %.3f s", qPrintable(tools[i].label), totals[i]);
    std::printf("\n");
    return 0;
}

} // namespace bench_transients
