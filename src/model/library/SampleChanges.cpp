#include "model/library/SampleChanges.h"

#include <QCoreApplication>
#include <QThread>

SampleChanges& SampleChanges::shared()
{
    // Lives as long as the process, on the main thread even when a folder walk on a worker
    // made the first sample.
    static SampleChanges* instance = [] {
        auto* changes = new SampleChanges;
        if (const QCoreApplication* app = QCoreApplication::instance())
            changes->moveToThread(app->thread());
        return changes;
    }();
    return *instance;
}

void SampleChanges::notify(Sample* sample)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    emit sampleChanged(sample);
}
