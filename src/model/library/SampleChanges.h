#pragma once

#include "model/library/LibraryChanges.h"
#include "model/library/Sample.h"

#include <QList>
#include <QObject>

// How a sample's setters reach the libraries: each change with the fields it touched, which
// every library gathers for the samples it holds into its own batch (SampleLibrary::changed).
// Views listen to their library, not here. Main thread only: changes made on other threads
// (samples still being built by a folder walk) are not reported.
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

    // A sample's change, its fields gathered over a run of changes to it.
    struct Change {
        Sample* sample;
        LibraryChanges::Fields fields;
    };

    static SampleChanges& shared();
    void notify(Sample* sample, LibraryChanges::Fields fields);
    // Counts every change on the main thread as it is made, batched or not: what was read
    // from samples at one count still holds while the count is the same.
    quint64 revision() const { return revision_; }

signals:
    void sampleChanged(Sample* sample, LibraryChanges::Fields fields);
    // A batch's changes: each changed sample, once for each run of changes to it.
    void samplesChanged(const QList<SampleChanges::Change>& changes);

private:
    SampleChanges() = default;

    quint64 revision_ = 0;
    int openBatches_ = 0;
    QList<Change> batched_;
};
