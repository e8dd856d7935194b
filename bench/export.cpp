// Export of 200 samples that all need converting (and a 96 kHz sweep), against a shell loop of
// sox doing the same conversions into the same layout. The sox loop starts sox once a file: the
// start-ups (of any program from here, and of sox alone) are printed beside the ratio. The sweep
// checks both sides' conversion for aliasing. Run by hand: build/bench/bench_export [work folder]

#include "BenchSupport.h"

#include "library/export/ExportManager.h"
#include "model/rules/CollectionRules.h"
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace bench_export {

using namespace bench;

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString sources = dir + "/sources";
    QDir().mkpath(sources);
    // The export reads its conversion quality from the settings: a settings file of the
    // benchmark's own, so that the machine's choice does not change the figures.
    UserDefaults::setStoragePath(dir + "/settings.ini");
    Preferences::setValue(Preferences::conversionQuality, QStringLiteral("Fast"));
    std::printf("conversion quality: Fast (sox: its default rate quality)\n");
    printMachine();

    const int shortCount = 200;
    QList<SamplePtr> samples;
    QStringList names;
    for (int i = 0; i < shortCount; ++i) {
        const QString name = QString("sample %1").arg(i, 3, 10, QLatin1Char('0'));
        const QString path = sources + "/" + name + ".wav";
        const double length = 1.0 + (i % 3);
        if (!writeFile(path, 44100, 1, 16, length, [](int64_t f, int c) { return musicLike(f, c, 44100); }))
            return 1;
        auto sample = Sample::create(path);
        sample->setDuration(length);
        sample->setValidation(SampleValidation({ValidationIssue::wrongSampleRate(44100, 48000),
                                                ValidationIssue::wrongChannelCount(1, 2)}));
        samples.append(sample);
        names.append(name);
    }
    // Exported like the others; checked for aliasing afterwards on both sides.
    const Sweep sweep{20, 47000, 10, 0.5};
    {
        const QString path = sources + "/sweep.wav";
        if (!writeFile(path, 96000, 1, 24, sweep.seconds, [&](int64_t f, int) { return float(sweep.valueAt(double(f) / 96000)); }))
            return 1;
        auto sample = Sample::create(path);
        sample->setDuration(sweep.seconds);
        sample->setValidation(SampleValidation({ValidationIssue::wrongSampleRate(96000, 48000),
                                                ValidationIssue::wrongChannelCount(1, 2)}));
        samples.append(sample);
    }
    const int count = int(samples.size());

    ExportManager manager;
    QStringList statuses;
    QObject::connect(&manager, &ExportManager::exportStatusChanged,
                     [&] { statuses.append(manager.exportStatus()); });
    ExportManager::ExportConfig config;
    config.collectionType = BuiltInModule::multigrain;
    config.destination = ExportDestination::folder(dir + "/ours");
    config.overwriteExisting = true;

    QElapsedTimer wall;
    wall.start();
    ExportManager::Outcome outcome;
    const double ours = seconds([&] { outcome = QCoro::waitFor(manager.exportSamples(samples, dir, config)); });
    const double oursWall = double(wall.elapsed()) / 1000;
    if (const auto* error = std::get_if<ExportError>(&outcome)) {
        std::printf("export failed: %s\n", qPrintable(error->description()));
        return 1;
    }
    const auto& result = std::get<ExportResult>(outcome);

    QStringList expected{"Preparing..."};
    for (int i = 1; i <= count; ++i)
        expected.append(QString("Exporting %1 of %2").arg(i).arg(count));
    expected.append("Complete");

    // The same target: 48 kHz, 16 bits, two channels, cut at 32 s; same folder and names.
    const ConversionTarget target = config.collectionType.spec().conversionTarget();
    QString script = "set -e; mkdir -p \"$1/sox\"; cd \"$1/sources\"; for f in *.wav; do sox -V1 \"$f\" -r "
                   + QString::number(target.sampleRate) + " -b " + QString::number(target.bitDepth) + " -c "
                   + QString::number(target.channels) + " \"$1/sox/$f\" trim 0 "
                   + QString::number(target.maxDuration.value_or(1e9)) + "; done";
    wall.restart();
    const double sox = runTool("sh", {"-c", script, "sh", dir});
    const double soxWall = double(wall.elapsed()) / 1000;

    std::printf("exported %lld (converted %d), skipped %lld, failed %lld\n", qlonglong(result.exported.size()),
                result.convertedCount(), qlonglong(result.skipped.size()), qlonglong(result.failed.size()));
    std::printf("status texts in order: %s\n", statuses == expected ? "yes" : "NO");
    std::printf("%-24s %9s %9s\n", "", "cpu s", "wall s");
    std::printf("%-24s %9.3f %9.3f\n", "export", ours, oursWall);
    std::printf("%-24s %9.3f %9.3f\n", "sox shell loop", sox, soxWall);
    const StartupCosts startup = startupCosts(samples.front()->url());
    printStartupCosts(startup);
    std::printf("ratio sox/export: %.1fx cpu %s, %.1fx wall %s\n", sox / ours,
                qPrintable(startupShare(startup, count, sox, false)), soxWall / oursWall,
                qPrintable(startupShare(startup, count, soxWall, true)));
    const auto exportedSweep = std::find_if(result.exported.begin(), result.exported.end(),
                                            [](const ExportedSample& s) { return s.sample->url().endsWith("sweep.wav"); });
    if (exportedSweep != result.exported.end()) {
        const SweepCheck oursSweep = checkSweep(exportedSweep->outputURL, sweep);
        const SweepCheck soxSweep = checkSweep(dir + "/sox/sweep.wav", sweep);
        std::printf("96 kHz sweep to 48 kHz (dB against the signal): aliasing ours %.1f, sox %.1f; in-band error "
                    "ours %.1f, sox %.1f\n",
                    oursSweep.aliasDb, soxSweep.aliasDb, oursSweep.passbandDb, soxSweep.passbandDb);
    }
    printMachine("at the end");
    return statuses == expected && result.exported.size() == count ? 0 : 1;
}

} // namespace bench_export
