#pragma once

#include "views/editor/WaveformTaskID.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class WaveformEditorState;
class WaveformGenerator;

// Loads the stereo waveform of the audio the editor shows into its state: from memory, else
// from the disk cache, else computed from the file; audio with pending edits skips both caches
// and drops what they hold for it. Loads while shown, and again whenever the state's
// waveformTaskID changes. A load overtaken by a newer one, or by the editor going off screen,
// publishes nothing. Main thread only; every read of cache or file runs off it.
class WaveformLoader : public QObject {
    Q_OBJECT
public:
    // `generator` defaults to the shared one.
    explicit WaveformLoader(WaveformEditorState* state, WaveformGenerator* generator = nullptr,
                            QObject* parent = nullptr);

    void setGenerator(WaveformGenerator* generator);
    // The editor came on screen / went away.
    void appear();
    void disappear();

signals:
    // A load has ended (found, computed or failed) and published what it had.
    void loadFinished();

private:
    void stateChanged();
    void start();
    bool isCurrent(quint64 run) const { return isShown_ && run == run_; }
    static QCoro::Task<> load(QPointer<WaveformLoader> self, quint64 run, QString url, QString scope,
                              bool edited, WaveformGenerator* generator);

    WaveformEditorState* state_;
    WaveformGenerator* generator_;
    bool isShown_ = false;
    std::optional<WaveformTaskID> loadedID_;
    // The sample whose waveform the state holds, and the one the last load started for.
    std::optional<QUuid> shownSampleID_;
    std::optional<QUuid> loadingSampleID_;
    quint64 run_ = 0;
};
