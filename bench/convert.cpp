// Conversion throughput against sox on the same files, at both qualities, and the accuracy of
// both against sox's: a 1 kHz sine, and a sweep through and above the new Nyquist frequency for
// aliasing. Our conversions run in this process; each sox figure includes one start of sox per
// file, so the start-ups (of any program from here, and of sox alone) are printed beside every
// ratio. CPU seconds, best of two; the machine's cores and load are printed around the run.
// Run by hand: build/bench/bench_convert [work folder]

#include "BenchSupport.h"

#include "audio/convert/AudioConverter.h"
#include "audio/io/AudioFileReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace bench_convert {

using namespace bench;

namespace {

struct Source {
    QString path;
    double seconds;
};

struct Target {
    const char* name;
    ConversionTarget target;
};

// Order matters to sox: options given before a file name apply to that file, so the format options
// stand between input and output, and effects come after the output. A 44.1 kHz, 16-bit mono
// target at high quality gives: in, -r 44100 -b 16 -c 1, out, rate -v 44100.
QStringList soxArguments(const QString& in, const QString& out, const ConversionTarget& t,
                         ConversionQuality q)
{
    QStringList args{in};
    args << "-r" << QString::number(t.sampleRate);
    // A float target is always written with 32 bits and ignores bitDepth; the encoding has to be
    // named as well, since 32 bits alone would not tell sox to write floats.
    if (t.isFloat)
        args << "-e" << "floating-point" << "-b" << "32";
    else
        args << "-b" << QString::number(t.bitDepth);
    args << "-c" << QString::number(t.channels) << out;
    // At the other quality no effect is named, and sox resamples by itself with its default
    // settings when -r differs from the input rate.
    if (q == ConversionQuality::highQuality)
        args << "rate" << "-v" << QString::number(t.sampleRate);
    return args;
}

// Measures how far the first channel is from a full-scale sine that starts at phase zero on frame
// 0. The ideal is computed at the file's own rate, not the source's, so a delay or a change of
// level counts as error just like noise does.
double sineErrorDb(const QString& path, double frequency)
{
    auto reader = AudioFileReader::open(path);
    auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(reader->length()));
    reader->read(*buffer);
    const float* data = buffer->floatChannelData(0);
    const double rate = reader->processingFormat().sampleRate();
    const uint32_t n = buffer->frameLength();
    double signal = 0, error = 0;
    // The first and last tenth are left out, because a resampling filter reaches past the ends of
    // the file there and would dominate the sum. Ten seconds at 44.1 kHz give n = 441000, so
    // frames 44100 to 396899 are compared.
    for (uint32_t i = n / 10; i < n * 9 / 10; ++i) {
        const double ideal = std::sin(2 * std::numbers::pi * frequency * double(i) / rate);
        signal += ideal * ideal;
        error += (data[i] - ideal) * (data[i] - ideal);
    }
    // Both sums are energies, hence 10 and not 20 times the logarithm: an error energy of 1e-10 of
    // the signal's gives -100 dB.
    return 10 * std::log10(error / signal);
}

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // The temporary folder and its contents go when run() returns; files in a folder named on the
    // command line stay.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(dir);

    std::vector<Source> longSources;
    // Two kinds of source for each length: 48 kHz stereo has to be resampled for the 44.1 kHz
    // targets, while 44.1 kHz mono already has their rate, so the rows cover conversions with and
    // without a rate change.
    for (double length : {60.0, 600.0}) {
        Source stereo{dir + QString("/st48_%1.wav").arg(length), length};
        writeFile(stereo.path, 48000, 2, 24, length,
                  [](int64_t f, int c) { return musicLike(f, c, 48000); });
        Source mono{dir + QString("/mo44_%1.wav").arg(length), length};
        writeFile(mono.path, 44100, 1, 16, length,
                  [](int64_t f, int c) { return musicLike(f, c, 44100); });
        longSources.push_back(stereo);
        longSources.push_back(mono);
    }
    std::vector<Source> shortSources;
    for (int i = 0; i < 100; ++i) {
        // Lengths cycle through 1, 2, 3 and 4 s. Odd indices are stereo and so last 2 or 4 s, even
        // ones are mono and last 1 or 3 s: 150 s of stereo and 100 s of mono in all.
        Source s{dir + QString("/short_%1.wav").arg(i), 1.0 + (i % 4)};
        if (i % 2)
            writeFile(s.path, 48000, 2, 24, s.seconds, [](int64_t f, int c) { return musicLike(f, c, 48000); });
        else
            writeFile(s.path, 44100, 1, 16, s.seconds, [](int64_t f, int c) { return musicLike(f, c, 44100); });
        shortSources.push_back(s);
    }

    const Target targets[] = {
        {"squid 44.1k/16/mono", {44100, 16, 1, std::nullopt, false}},
        {"octatrack 44.1k/16/stereo", {44100, 16, 2, std::nullopt, false}},
        {"morphagene 48k/float/stereo", {48000, 32, 2, std::nullopt, true}},
        {"blackbox 48k/24/stereo", {48000, 24, 2, std::nullopt, false}},
    };

    AudioConverter converter;
    const QString out = dir + "/out.wav";
    const QString soxOut = dir + "/sox.wav";
    printMachine();
    // Measured once before the loops, because every row below relates its sox time to these costs.
    const StartupCosts startup = startupCosts(shortSources.front().path);
    printStartupCosts(startup);
    std::printf("%-30s %-13s %-16s %9s %9s %7s\n", "target", "quality", "source", "ours s", "sox s", "sox/ours");
    for (ConversionQuality q : allConversionQualities()) {
        for (const Target& t : targets) {
            for (const Source& s : longSources) {
                ConversionFailure failure = ConversionError::conversionFailed();
                bool ok = true;
                // The lambda overwrites `ok` on each run, so the check below sees the last run's
                // outcome. A failure adds a message, and the row is still printed.
                const double ours = bestOf(2, [&] {
                    ok = converter.convert(s.path, out, t.target, true, q, &failure).has_value();
                });
                if (!ok)
                    std::printf("conversion failed: %s\n", qPrintable(describe(failure)));
                const double sox = bestToolRun(2, "sox", soxArguments(s.path, soxOut, t.target, q));
                std::printf("%-30s %-13s %-16s %9.3f %9.3f %6.1fx %s\n", t.name, qPrintable(toString(q)),
                            qPrintable(QFileInfo(s.path).fileName()), ours, sox, sox / ours,
                            qPrintable(startupShare(startup, 1, sox, false)));
            }
            // The whole batch is timed as one block and once only, unlike the long files. Our side
            // reuses one converter in this process, while sox is started anew for each file and
            // its times are added up; that is why startupShare gets the number of files here and 1
            // above.
            const double ours = seconds([&] {
                for (const Source& s : shortSources)
                    converter.convert(s.path, out, t.target, true, q);
            });
            double sox = 0;
            for (const Source& s : shortSources)
                sox += runTool("sox", soxArguments(s.path, soxOut, t.target, q));
            std::printf("%-30s %-13s %-16s %9.3f %9.3f %6.1fx %s\n", t.name, qPrintable(toString(q)),
                        "100 short files", ours, sox, sox / ours,
                        qPrintable(startupShare(startup, int(shortSources.size()), sox, false)));
        }
    }

    const QString sine = dir + "/sine48.wav";
    // At 48 kHz one period of the tone is exactly 48 frames. Amplitude 1 and phase 0 must match
    // the ideal in sineErrorDb.
    writeFile(sine, 48000, 1, 32, 10, [](int64_t f, int) {
        return float(std::sin(2 * std::numbers::pi * 1000 * double(f) / 48000));
    });
    // 32-bit integer source keeps the sine exact; output is float at 44.1 kHz.
    const ConversionTarget floatTarget{44100, 32, 1, std::nullopt, true};
    // A sweep from 20 Hz to 47 kHz at 96 kHz, so that a third of it lies above 22.05 kHz.
    const Sweep sweep{20, 47000, 10, 0.5};
    // The same `sweep` object generates the file and is later handed to checkSweep, so the check
    // knows exactly what went in; changing its values changes both together.
    const QString sweepFile = dir + "/sweep96.wav";
    writeFile(sweepFile, 96000, 1, 32, sweep.seconds, [&](int64_t f, int) { return float(sweep.valueAt(double(f) / 96000)); });
    std::printf("accuracy, to 44.1 kHz float mono (dB against the signal; more negative is better):\n");
    std::printf("  %-13s %-28s %-28s\n", "", "1 kHz sine 48k: error", "sweep 96k: aliasing / in-band error");
    for (ConversionQuality q : allConversionQualities()) {
        // `out` and `soxOut` are overwritten by each conversion, so every result has to be
        // measured before the next conversion starts.
        converter.convert(sine, out, floatTarget, false, q);
        const double oursSine = sineErrorDb(out, 1000);
        converter.convert(sweepFile, out, floatTarget, false, q);
        const SweepCheck oursSweep = checkSweep(out, sweep);
        runTool("sox", soxArguments(sine, soxOut, floatTarget, q));
        const double soxSine = sineErrorDb(soxOut, 1000);
        runTool("sox", soxArguments(sweepFile, soxOut, floatTarget, q));
        const SweepCheck soxSweep = checkSweep(soxOut, sweep);
        std::printf("  %-13s ours %7.1f  sox %7.1f      ours %6.1f / %6.1f  sox %6.1f / %6.1f\n",
                    qPrintable(toString(q)), oursSine, soxSine, oursSweep.aliasDb, oursSweep.passbandDb,
                    soxSweep.aliasDb, soxSweep.passbandDb);
    }
    printMachine("at the end");
    return 0;
}

} // namespace bench_convert
