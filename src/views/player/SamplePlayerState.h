#pragma once

#include "audio/player/AudioPlayer.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class WaveformGenerator;

// What a waveform load is for: a new sample, or new content in the same file, loads again.
struct CompactWaveformTaskID {
    QUuid sampleID;
    qint64 contentVersion = 0;
    bool operator==(const CompactWaveformTaskID&) const = default;
};

// The compact player's state: the sample's 200-point waveform, loaded from the memory cache,
// the disk cache or the file, and what the view shows of the shared player. It follows the
// sample through `library`, and lets go of it once its file leaves the library. Main thread only.
class SamplePlayerState : public QObject {
    Q_OBJECT
public:
    static constexpr int pointCount = 200;

    // `generator` defaults to the shared one.
    SamplePlayerState(AudioPlayer* audioPlayer, SamplePtr sample, SampleLibraryPtr library,
                      WaveformGenerator* generator = nullptr, QObject* parent = nullptr);

    AudioPlayer* audioPlayer() const { return audioPlayer_; }
    const SamplePtr& sample() const { return sample_; }
    // A different identity loads again while the view is shown.
    void setSample(SamplePtr sample, SampleLibraryPtr library);
    CompactWaveformTaskID taskID() const;

    const QList<float>& waveformData() const { return waveformData_; }
    bool isLoadingWaveform() const { return isLoadingWaveform_; }
    const std::optional<QString>& waveformError() const { return waveformError_; }

    bool isCurrentSample() const;
    // Fraction of the sample played, 0 unless it is the player's current sample.
    double playbackFraction() const;
    // Whether the playhead and the played colour show.
    bool showsPlaybackMarker() const;
    QString playButtonSymbol() const;
    // The position, only while this sample is the current one.
    std::optional<QString> positionText() const;
    // Seconds of playback from `position` until the playhead, drawn `pixels` wide across the
    // sample, or the whole-second time label would change; never while another sample plays.
    double secondsToNextChange(double position, double pixels) const;
    QString durationText() const;
    // The x of each cue marker (in cue order) in a band `width` wide.
    QList<double> cueMarkerPositions(double width) const;

    // The view came on screen / went away: loading starts / the running load is dropped.
    void appear();
    void disappear();

    // A click or drag on the waveform: starts the sample from its beginning unless it plays.
    void handleWaveformTap();
    void pressPlayButton();

signals:
    // Anything the view draws may have changed.
    void changed();

private:
    void watchSample();
    void startLoading();
    static QCoro::Task<> loadCompactWaveform(QPointer<SamplePlayerState> self, quint64 run,
                                             QString url, QString scope, QString fileName,
                                             WaveformGenerator* generator);
    bool isRunCurrent(quint64 run) const { return isShown_ && run == run_; }
    void finishLoad(QList<float> peaks);

    AudioPlayer* audioPlayer_;
    SamplePtr sample_;
    SampleLibraryPtr library_;
    WaveformGenerator* generator_;
    QList<float> waveformData_;
    bool isLoadingWaveform_ = true;
    std::optional<QString> waveformError_;
    bool isShown_ = false;
    std::optional<CompactWaveformTaskID> loadedID_;
    // Moves on with every start; a load whose number is behind publishes nothing.
    quint64 run_ = 0;
    // Whether the sample was measured when last heard of: its first measurement loads again.
    bool wasAnalyzed_ = false;
    SampleWatch sampleWatch_;
};
