/*
 * Replaces what is cached and held about one sample after its file changed. The sample is read
 * before the work goes to the pool and written only after the wait, so the pool's thread works on
 * a copied input and never touches the sample. Waveforms are dropped and made again only for
 * Change::audio.
 */
#include "library/services/SampleFileRefresher.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/services/WaveformPrecacher.h"
#include "platform/BackgroundPool.h"
#include "platform/FileState.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

SampleFileRefresher::SampleFileRefresher(AudioAnalyzer& analyzer, WaveformGenerator& waveforms)
    : analyzer_(analyzer), waveforms_(waveforms)
{
}

QCoro::Task<> SampleFileRefresher::refresh(SamplePtr sample, CollectionType collectionType, Change change)
{
    struct Refreshed {
        AudioAnalyzer::Outcome outcome;
        std::optional<FileState> file;
    };
    AudioAnalyzer* analyzer = &analyzer_;
    WaveformGenerator* waveforms = &waveforms_;
    AudioAnalyzer::SampleInput input = AudioAnalyzer::SampleInput::of(*sample);
    QFuture<Refreshed> refreshing = QtConcurrent::run(&BackgroundPools::audioEdits(), [analyzer, waveforms, input, collectionType, change]() mutable {
        Refreshed refreshed;
        // The entry may still pass for the file (a save within a second of the measurement,
        // with the size unchanged): it goes before the file is measured again.
        analyzer->cache().remove(input.path);
        if (change == Change::audio)
            waveforms->waveformCache().invalidate(input.path);
        // Read before measuring, so that the measurement gets the file's present size and not the
        // one copied from the sample.
        refreshed.file = FileState::of(input.path);
        input.fileSize = refreshed.file ? std::optional<qint64>(refreshed.file->size) : std::nullopt;
        refreshed.outcome = analyzer->measure(input, collectionType.spec());
        if (change == Change::audio)
            waveforms->generateWaveform(input.path, WaveformPrecacher::waveformPoints);
        return refreshed;
    });
    const Refreshed refreshed = co_await refreshing;
    // Without a file state the sample keeps its old size; the outcome is published either way.
    if (refreshed.file)
        sample->setFileSize(refreshed.file->size);
    AudioAnalyzer::publish(*sample, refreshed.outcome);
}
