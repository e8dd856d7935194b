// Waveform generation against the floor of decoding the same file once, and the cost of a
// cache hit. Run by hand: build/bench/bench_waveform [work folder]

#include "BenchSupport.h"

#include "audio/io/AudioFileReader.h"
#include "audio/waveform/WaveformGenerator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace bench_waveform {

using namespace bench;

// Writes three long synthetic files, then times each one's waveforms against plain decoding and
// prints ratios, where 2.00x means twice the floor. The first file then supplies the cache
// figures: its waveforms are generated once, looked up repeatedly in memory, and finally loaded by
// a second generator over the same folder. That order matters, since the disk figures need the
// first generator's file work finished.
int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the generators, so its folder is deleted only after both are destroyed.
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(dir);

    struct File {
        QString path;
        double rate;
        int channels, bits;
        double seconds;
    };
    // The mono file's 600 s and the stereo AIFF's 300 s both come to 26,460,000 samples at 44.1
    // kHz.
    const File files[] = {
        {dir + "/long_st48_24.wav", 48000, 2, 24, 300},
        {dir + "/long_mo44_16.wav", 44100, 1, 16, 600},
        {dir + "/long_st44_16.aiff", 44100, 2, 16, 300},
    };
    for (const File& f : files)
        writeFile(f.path, f.rate, f.channels, f.bits, f.seconds,
                  [&](int64_t frame, int c) { return musicLike(frame, c, f.rate); });

    WaveformGenerator generator(dir + "/cache");
    // The floor is the cheapest full decode: block by block into one reused buffer. Decoding
    // into one whole-file buffer is shown beside it.
    std::printf("%-20s %10s %10s %10s %7s %10s %7s\n", "file", "whole s", "decode s", "mono200 s",
                "ratio", "st20000 s", "ratio");
    for (const File& f : files) {
        const double whole = bestOf(3, [&] {
            auto reader = AudioFileReader::open(f.path);
            auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(reader->length()));
            reader->read(*buffer);
        });
        const double floor = bestOf(3, [&] {
            auto reader = AudioFileReader::open(f.path);
            // The first file's 14,400,000 frames need at least 220 reads of this size; a failed or
            // empty read ends the loop.
            auto buffer = PcmBuffer::create(reader->processingFormat(), 65536);
            while (reader->read(*buffer) && buffer->frameLength() > 0) {
            }
        });
        const double mono = bestOf(3, [&] { generator.computeWaveform(f.path, 200); });
        const double stereo = bestOf(3, [&] { generator.computeStereoWaveform(f.path, 20000); });
        std::printf("%-20s %10.3f %10.3f %10.3f %6.2fx %10.3f %6.2fx\n",
                    qPrintable(QFileInfo(f.path).fileName()), whole, floor, mono, mono / floor,
                    stereo, stereo / floor);
    }

    const QString path = files[0].path;
    // Fills the cache untimed, so the loops below measure lookups alone.
    generator.generateWaveform(path, 200);
    generator.generateStereoWaveform(path, 20000);
    const int lookups = 10000;
    const double monoHit = seconds([&] {
        for (int i = 0; i < lookups; ++i)
            generator.generateWaveform(path, 200);
    });
    const double stereoHit = seconds([&] {
        for (int i = 0; i < lookups; ++i)
            generator.generateStereoWaveform(path, 20000);
    });
    // Without this wait the second generator could look for entries not yet on disk.
    generator.waveformCache().waitForFileWork();
    WaveformGenerator restarted(dir + "/cache");
    // Timed once, because a repeat could be answered from memory.
    const double diskHit = seconds([&] { restarted.loadCachedWaveform(path, 200); });
    const double stereoDiskHit = seconds([&] { restarted.loadCachedStereoWaveform(path, 20000); });
    // Seconds per loop become microseconds per lookup: 0.005 s over 10000 lookups prints 0.50 us.
    std::printf("cache hit, memory: mono 200 %.2f us, stereo 20000 %.2f us\n",
                monoHit / lookups * 1e6, stereoHit / lookups * 1e6);
    std::printf("cache hit, disk after restart: mono 200 %.1f us, stereo 20000 %.1f us\n",
                diskHit * 1e6, stereoDiskHit * 1e6);
    return 0;
}

} // namespace bench_waveform
