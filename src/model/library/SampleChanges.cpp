#include "model/library/SampleChanges.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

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

namespace {

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void SampleChanges::notify(Sample* sample, LibraryChanges::Fields fields)
{
    if (!onMainThread())
        return;
    ++revision_;
    if (openBatches_ > 0) {
        // A sample's fields are set one after another: one entry for them all.
        if (!batched_.isEmpty() && batched_.constLast().sample == sample)
            batched_.last().fields |= fields;
        else
            batched_.append({sample, fields});
        return;
    }
    emit sampleChanged(sample, fields);
}

SampleChanges::Batch::Batch(qsizetype expected)
    : counted_(onMainThread())
{
    if (!counted_)
        return;
    SampleChanges& changes = shared();
    ++changes.openBatches_;
    changes.batched_.reserve(changes.batched_.size() + expected);
}

SampleChanges::Batch::~Batch()
{
    if (!counted_)
        return;
    SampleChanges& changes = shared();
    if (--changes.openBatches_ == 0 && !changes.batched_.isEmpty())
        emit changes.samplesChanged(std::exchange(changes.batched_, {}));
}
