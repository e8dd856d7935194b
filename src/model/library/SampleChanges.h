#pragma once

#include <QObject>

class Sample;

// One signal for a change to any sample's shown state (location, format, length, size,
// validation, analysed and ignored flags). A view over tens of thousands of samples listens
// here once instead of connecting to every sample, which would cost it hundreds of bytes per
// sample. Main thread only: changes made on other threads (samples still being built by a
// folder walk) are not reported.
class SampleChanges : public QObject {
    Q_OBJECT
public:
    static SampleChanges& shared();
    void notify(Sample* sample);

signals:
    void sampleChanged(Sample* sample);

private:
    SampleChanges() = default;
};
