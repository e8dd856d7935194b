#pragma once

#include "model/library/SampleLibrary.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <array>

class CoalescedRefresh;

// What the library inspector shows of one library. The three status counts are kept as a
// running tally, each sample's change moving it from one count to another, so a scan that
// analyses thousands of samples costs the inspector constant work per sample; the view is
// told once per turn of the event loop. Main thread only.
class LibraryInspectorModel : public QObject {
    Q_OBJECT
public:
    explicit LibraryInspectorModel(SampleLibraryPtr library, QObject* parent = nullptr);

    const SampleLibraryPtr& library() const { return library_; }

    int totalSamples() const { return int(library_->samples().size()); }
    // The library's own rules: ignored samples count nowhere, unanalysed ones only when valid
    // or in need of conversion by their verdict.
    int validCount() const { return counts_[valid]; }
    int needsConversionCount() const { return counts_[needsConversion]; }
    int invalidCount() const { return counts_[invalid]; }

    // Applies pending changes now rather than at the next turn of the event loop.
    void flush();

signals:
    // Names, counts or the location changed.
    void changed();
    // The folder-structure verdict was replaced.
    void structureChanged();

private:
    enum Bucket { none, valid, needsConversion, invalid, bucketCount };
    static Bucket bucketOf(const Sample& sample);

    void watchSamples();
    void recount(const Sample* sample);

    SampleLibraryPtr library_;
    QPointer<QObject> sampleWatch_;
    QHash<const Sample*, Bucket> buckets_;
    std::array<int, bucketCount> counts_{};
    CoalescedRefresh* refresh_;
};
