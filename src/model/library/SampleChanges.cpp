#include "model/library/SampleChanges.h"

#include <QCoreApplication>
#include <QThread>

SampleChanges& SampleChanges::shared()
{
    static SampleChanges* instance = new SampleChanges; // lives as long as the process
    return *instance;
}

void SampleChanges::notify(Sample* sample)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    emit sampleChanged(sample);
}
