#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "platform/TaskHandle.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

class AudioAnalyzer;

// Background analysis of a sample library, one file at a time with a pause between files so the
// interface stays responsive, and the queue of samples the user asked for first. Main thread;
// the analyser does the work off it.
class AnalysisScheduler : public QObject {
    Q_OBJECT

public:
    explicit AnalysisScheduler(AudioAnalyzer& analyzer);
    ~AnalysisScheduler() override;

    const TaskHandlePtr& backgroundAnalysisTask() const { return backgroundAnalysisTask_; }
    void setBackgroundAnalysisTask(const TaskHandlePtr& task);
    const QList<SamplePtr>& prioritySamples() const { return prioritySamples_; }
    // Notifies only when the ids differ.
    void setPrioritySamples(const QList<SamplePtr>& samples);

    // Replaces any running background analysis with one over the library's unanalysed samples,
    // then those of the libraries the replaced run had not finished.
    void startBackgroundAnalysis(const SampleLibraryPtr& library);
    // Puts the sample first in line for the running background analysis, or analyses it at once
    // when none runs. The sample is judged by the type it was requested with.
    QCoro::Task<> analyzeSamples(SamplePtr sample, CollectionType collectionType);
    void cancel();
    // A removed library is not carried on: a run that has not reached it passes it by.
    void forgetLibrary(const SampleLibraryPtr& library);

signals:
    void backgroundAnalysisTaskChanged();
    void prioritySamplesChanged();

private:
    QCoro::Task<> runBackgroundAnalysis(QList<SampleLibraryPtr> libraries, TaskHandlePtr handle);

    AudioAnalyzer& analyzer_;
    TaskHandlePtr backgroundAnalysisTask_;
    // The libraries the running background analysis works through, in order.
    QList<SampleLibraryPtr> backgroundLibraries_;
    QList<SamplePtr> prioritySamples_;
    // The type each queued priority sample was requested with, by sample id.
    QHash<QUuid, CollectionType> priorityTypes_;
};
