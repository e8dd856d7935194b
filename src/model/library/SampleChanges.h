#pragma once

#include "model/library/Sample.h"

#include <QList>
#include <QObject>

// One signal for a change to any sample's shown state (location, format, length, size,
// validation, analysed and ignored flags). A view over tens of thousands of samples listens
// here once instead of connecting to every sample, which would cost it hundreds of bytes per
// sample. Main thread only: changes made on other threads (samples still being built by a
// folder walk) are not reported.
class SampleChanges : public QObject {
    Q_OBJECT
public:
    // While one is open on the main thread, changes are gathered and announced together when the
    // outermost closes (results for a whole library are published at once).
    class Batch {
    public:
        // expected: about how many samples it will change, to gather them without growing into it.
        explicit Batch(qsizetype expected = 0);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        bool counted_ = false;
    };

    static SampleChanges& shared();
    void notify(Sample* sample);
    // Counts every change on the main thread as it is made, batched or not: what was read
    // from samples at one count still holds while the count is the same.
    quint64 revision() const { return revision_; }

signals:
    void sampleChanged(Sample* sample);
    // A batch's changes: each changed sample, once for each run of changes to it.
    void samplesChanged(const QList<Sample*>& samples);

private:
    SampleChanges() = default;

    quint64 revision_ = 0;
    int openBatches_ = 0;
    QList<Sample*> batched_;
};
