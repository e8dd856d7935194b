// A library's index of its samples by path, as the browser's tag filter and the related-sample
// jump use it, on the main thread: the first lookup after a change to the library's samples
// makes the index again. Figures, each the median and the worst of 15 passes:
//   - the jump's lookup of one path, and the tag filter's of 1,000 paths, with nothing changed;
//   - the same right after one sample moved (its path changed, the list kept);
//   - the same right after the library took a new sample list (a rescan or a rename): the same
//     samples, two of them swapped; the jump's lookup also timed together with the list's
//     handing over (SampleLibrary::setSamples), which follows the rows that hold another sample,
//     and after a list with one sample more at its start, where every row holds another; the
//     list it held is freed on a worker, so both are timed again with it freed on the main thread;
//   - what one path change costs the sample itself (Sample::setUrl), in nanoseconds;
//   - the peer: the standard library's hash table (std::unordered_map, reserved) made from the
//     same samples' path hashes and asked once, as the index is after a new list. Both tables
//     outgrow the core's cache between the two sizes; the peer's growth shows what that costs.
// The samples are made on a worker thread and join the library there, as a folder walk makes them.
// Target: each under one frame (16 ms) at 100,000 samples.
//
//   bench_pathindex [sample count ...]   (default: 20000 100000)

#include "BenchSupport.h"

#include "model/library/SampleLibrary.h"
#include "platform/BackgroundPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>
#include <functional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace bench_pathindex {

namespace {

constexpr int runs = 15;

QList<SamplePtr> makeSamples(const QString& root, int count, const std::shared_ptr<TreeChangeSink>& sink)
{
    QList<SamplePtr> samples;
    std::thread walk([&] {
        samples.reserve(count);
        for (int i = 0; i < count; ++i) {
            samples.append(Sample::create(root + QStringLiteral("/G%1/F%2/sample%3.wav").arg(i / 1000).arg(i / 20).arg(i),
                                          root, 48000));
            samples.last()->joinLibrary(sink);
        }
    });
    walk.join();
    return samples;
}

bench::Spread timed(const std::function<void(int)>& change, const std::function<void()>& lookup)
{
    std::vector<double> ms;
    for (int pass = 0; pass < runs; ++pass) {
        change(pass);
        QElapsedTimer clock;
        clock.start();
        lookup();
        ms.push_back(bench::milliseconds(clock));
    }
    return bench::spreadOf(ms);
}

// The library taking each list and the lookup after it, together; the lists are made untimed, as
// a scan makes them on its worker. A list the library held alone is freed on a worker; the last
// pass's is waited for untimed, as the window's handovers lie seconds apart; half the passes hand
// over a list that shares its storage with the one the samples were made in, which costs nothing to
// let go. With `freedHere`, every list is a copy of its own, and the old one is held here until the
// lookup is done, then freed within the time: the whole work of every pass, as the main thread did
// it when it freed the list itself.
bench::Spread timedHandover(SampleLibrary& library, const std::function<QList<SamplePtr>(int)>& listFor,
                            const std::function<void()>& lookup, bool freedHere = false)
{
    std::vector<double> ms;
    for (int pass = 0; pass < runs; ++pass) {
        QList<SamplePtr> list = listFor(pass);
        if (freedHere)
            list.detach();
        BackgroundPools::releases().waitForDone();
        QList<SamplePtr> previous = freedHere ? library.samples() : QList<SamplePtr>();
        QElapsedTimer clock;
        clock.start();
        library.setSamples(list);
        lookup();
        previous = {};
        ms.push_back(bench::milliseconds(clock));
    }
    return bench::spreadOf(ms);
}

struct Figures {
    double listed = 0; // the jump's lookup after a new list, median
    double peer = 0;   // the peer's table made and asked once, median
};

Figures measure(int sampleCount)
{
    const QString root = QStringLiteral("/bench/Samples%1").arg(sampleCount);
    const SampleLibraryPtr library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
    const QList<SamplePtr> samples = makeSamples(root, sampleCount, library->treeSink());
    library->setSamples(samples);
    // A tag's worth of paths, spread over the library, and the deepest sample for the jump.
    QSet<QString> tagged;
    for (int i = 0; i < sampleCount; i += std::max(1, sampleCount / 1000))
        tagged.insert(samples[i]->url());
    const SamplePtr deepest = samples.last();
    int found = 0;
    const auto jump = [&] { found += library->sampleAt(deepest->url()) == deepest ? 1 : 0; };
    const auto filter = [&] { found += library->samplesWithPaths(tagged).isEmpty() ? 0 : 1; };

    const auto nothing = [](int) {};
    // One sample moves to another folder and back, one pass each way.
    const SamplePtr moving = samples[sampleCount / 2];
    const QString home = moving->url();
    const auto move = [&](int pass) { moving->setUrl(pass % 2 ? home : root + QStringLiteral("/Moved/x.wav")); };
    // The same samples in a new list, two of them swapped: as a rescan or a rename hands over.
    const auto swappedList = [&](int pass) {
        QList<SamplePtr> list = samples;
        if (pass % 2)
            std::swap(list[0], list[1]);
        return list;
    };
    const auto newList = [&](int pass) { library->setSamples(swappedList(pass)); };

    jump();
    const bench::Spread jumpSteady = timed(nothing, jump);
    const bench::Spread filterSteady = timed(nothing, filter);
    const bench::Spread jumpMoved = timed(move, jump);
    const bench::Spread filterMoved = timed(move, filter);
    const bench::Spread jumpListed = timed(newList, jump);
    const bench::Spread filterListed = timed(newList, filter);
    const bench::Spread handedJump = timedHandover(*library, swappedList, jump);
    // A sample more at the start, then the list without it: every row holds another sample.
    const SamplePtr added = Sample::create(root + QStringLiteral("/Added/first.wav"), root, 48000);
    added->joinLibrary(library->treeSink());
    const auto shiftedList = [&](int pass) {
        QList<SamplePtr> list = samples;
        if (pass % 2 == 0)
            list.prepend(added);
        return list;
    };
    const bench::Spread shiftedJump = timedHandover(*library, shiftedList, jump);
    const bench::Spread handedFreed = timedHandover(*library, swappedList, jump, true);
    const bench::Spread shiftedFreed = timedHandover(*library, shiftedList, jump, true);
    // One sample renamed back and forth, many times a pass: a move's own cost is well under a
    // microsecond, below the clock's grain for a single one.
    const SamplePtr renamed = samples[sampleCount / 3];
    const QString named = renamed->url();
    const QString away = root + QStringLiteral("/Renamed/y.wav");
    constexpr int changesPerPass = 10000;
    std::vector<double> nanoseconds;
    for (int pass = 0; pass < runs; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < changesPerPass; ++i)
            renamed->setUrl(i % 2 ? named : away);
        nanoseconds.push_back(double(clock.nsecsElapsed()) / changesPerPass);
    }
    const bench::Spread rename = bench::spreadOf(nanoseconds);

    const auto peerBuild = [&] {
        std::unordered_map<quint32, int> table;
        table.reserve(size_t(samples.size()));
        for (int row = 0; row < int(samples.size()); ++row)
            table.emplace(samples[row]->urlHash(), row);
        const auto at = table.find(deepest->urlHash());
        found += at != table.end() && samples[at->second] == deepest ? 1 : 0;
        return table;
    };
    std::vector<double> peerMs;
    for (int pass = 0; pass < runs; ++pass) {
        QElapsedTimer clock;
        clock.start();
        const auto table = peerBuild();
        peerMs.push_back(bench::milliseconds(clock));
    }
    const bench::Spread peer = bench::spreadOf(peerMs);

    if (found != 11 * runs + 1)
        std::fprintf(stderr, "%d of %d lookups found nothing\n", 11 * runs + 1 - found, 11 * runs + 1);

    std::printf("%d samples (median, worst of %d):\n", sampleCount, runs);
    std::printf("  jump's lookup, nothing changed:               %8.3f ms %8.3f ms\n", jumpSteady.median, jumpSteady.worst);
    std::printf("  tag filter's %d lookups, nothing changed:   %8.3f ms %8.3f ms\n", int(tagged.size()),
                filterSteady.median, filterSteady.worst);
    std::printf("  jump's lookup after a move:                   %8.3f ms %8.3f ms\n", jumpMoved.median, jumpMoved.worst);
    std::printf("  tag filter's lookups after a move:            %8.3f ms %8.3f ms\n", filterMoved.median, filterMoved.worst);
    std::printf("  jump's lookup after a new sample list:        %8.3f ms %8.3f ms\n", jumpListed.median, jumpListed.worst);
    std::printf("  tag filter's lookups after a new sample list: %8.3f ms %8.3f ms\n", filterListed.median,
                filterListed.worst);
    std::printf("  new list handed over, then the jump's lookup: %8.3f ms %8.3f ms\n", handedJump.median,
                handedJump.worst);
    std::printf("  the same, one sample more at the list's start:%8.3f ms %8.3f ms\n", shiftedJump.median,
                shiftedJump.worst);
    std::printf("  the two above, the old list freed here:       %8.3f ms %8.3f ms\n", handedFreed.median,
                handedFreed.worst);
    std::printf("                                                %8.3f ms %8.3f ms\n", shiftedFreed.median,
                shiftedFreed.worst);
    std::printf("  a sample's path change (Sample::setUrl):      %8.1f ns %8.1f ns\n", rename.median, rename.worst);
    std::printf("  peer: std::unordered_map made and asked once: %8.3f ms %8.3f ms\n", peer.median, peer.worst);
    std::fflush(stdout);
    return {jumpListed.median, peer.median};
}

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {20000, 100000};
    bench::printMachine();
    std::vector<Figures> figures;
    for (const int count : counts)
        figures.push_back(measure(count));
    if (counts.size() > 1 && figures.front().listed > 0 && figures.front().peer > 0)
        std::printf("%d / %d samples: the jump's lookup after a new list %.1fx, the peer's %.1fx (medians)\n",
                    counts.last(), counts.first(), figures.back().listed / figures.front().listed,
                    figures.back().peer / figures.front().peer);
    bench::printMachine("at the end");
    return 0;
}

} // namespace bench_pathindex
