#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "platform/TaskHandle.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class WaveformGenerator;

// Makes the list's small waveforms ahead of time for a library's samples that have none cached,
// one file at a time on a low-priority thread. Its state is what the status bar shows. Main
// thread; the generator works off it.
class WaveformPrecacher : public QObject {
    Q_OBJECT

public:
    static constexpr int waveformPoints = 200;

    explicit WaveformPrecacher(WaveformGenerator& generator);
    ~WaveformPrecacher() override;

    bool isPrecachingWaveforms() const { return isPrecachingWaveforms_; }
    void setIsPrecachingWaveforms(bool value);
    const QString& precachingLibraryName() const { return precachingLibraryName_; }
    void setPrecachingLibraryName(const QString& value);
    double precachingProgress() const { return precachingProgress_; }
    void setPrecachingProgress(double value);
    const TaskHandlePtr& waveformPrecacheTask() const { return waveformPrecacheTask_; }
    void setWaveformPrecacheTask(const TaskHandlePtr& task);

    // Cancels any run and starts one for the library's samples without a cached waveform;
    // nothing starts when all have one.
    void precacheWaveforms(const SampleLibraryPtr& library);
    void cancel();
    // Lets the waveform already being made, and the cache's file writes, finish.
    void waitForWork();

signals:
    void isPrecachingWaveformsChanged();
    void precachingLibraryNameChanged();
    void precachingProgressChanged();
    void waveformPrecacheTaskChanged();

private:
    // Makes the waveforms of the samples not `cached`, `missing` of them.
    QCoro::Task<> runWaveformPrecache(QString libraryURL, QList<SamplePtr> samples, QList<bool> cached,
                                      qsizetype missing, TaskHandlePtr handle);

    WaveformGenerator& generator_;
    bool isPrecachingWaveforms_ = false;
    QString precachingLibraryName_;
    double precachingProgress_ = 0;
    TaskHandlePtr waveformPrecacheTask_;
};
