#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "platform/TaskHandle.h"

#include <QFuture>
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
    // The same with the cache looked up on the waveforms' pool: the end of a scan (at a start,
    // the first frame of the window) does not wait for every cached waveform file to be read.
    // The lookup begins once the event loop has drawn the frames asked for before the request;
    // the run starts once the lookup is in, unless a later request or cancel() came meanwhile.
    void precacheWaveformsInBackground(const SampleLibraryPtr& library);
    // A lookup is asked for or still out: a run may yet start.
    bool isLookingUpWaveforms() const { return lookups_ > 0; }
    void cancel();
    // Lets the lookup and the waveform already being made, and the cache's file writes, finish.
    void waitForWork();

signals:
    void isPrecachingWaveformsChanged();
    void precachingLibraryNameChanged();
    void precachingProgressChanged();
    void waveformPrecacheTaskChanged();

protected:
    void customEvent(QEvent* event) override;

private:
    QCoro::Task<> lookUpAndPrecache(SampleLibraryPtr library, quint64 request);
    // Starts a run for the samples not `cached`, if any.
    void start(const SampleLibraryPtr& library, const QList<SamplePtr>& samples, QList<bool> cached);
    // Makes the waveforms of the samples not `cached`, `missing` of them.
    QCoro::Task<> runWaveformPrecache(QString libraryURL, QList<SamplePtr> samples, QList<bool> cached,
                                      qsizetype missing, TaskHandlePtr handle);

    WaveformGenerator& generator_;
    bool isPrecachingWaveforms_ = false;
    QString precachingLibraryName_;
    double precachingProgress_ = 0;
    TaskHandlePtr waveformPrecacheTask_;
    // Bumped by every request and cancel(): a lookup that finds it moved on starts nothing.
    quint64 request_ = 0;
    int lookups_ = 0;
    QFuture<QList<bool>> lookup_;
};
