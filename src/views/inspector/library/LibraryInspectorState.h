#pragma once

#include "model/library/SampleLibrary.h"

#include <QHash>
#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CoalescedRefresh;

// What the library inspector shows of one library. The three status counts are kept as a
// running tally, each batch of changed rows the library reports moving those samples from one
// count to another, so a scan that analyses thousands of samples costs the inspector constant
// work per sample; the view is told once per turn of the event loop. Main thread only.
class LibraryInspectorState : public QObject {
    Q_OBJECT
public:
    explicit LibraryInspectorState(SampleLibraryPtr library, QObject* parent = nullptr);

    const SampleLibraryPtr& library() const { return library_; }

    int totalSamples() const { return int(library_->samples().size()); }
    // The library's own rules: ignored samples count nowhere, unanalysed ones only when valid
    // or in need of conversion by their verdict.
    int validCount() const { return count(valid); }
    int needsConversionCount() const { return count(needsConversion); }
    int invalidCount() const { return count(invalid); }

    // Applies pending changes now rather than at the next turn of the event loop.
    void flush();

signals:
    // Names, counts or the location changed.
    void changed();
    // The folder-structure verdict was replaced.
    void structureChanged();

private:
    enum Bucket : std::uint8_t { none, valid, needsConversion, invalid, bucketCount };
    static Bucket bucketOf(const Sample& sample);

    // Counts with every change made so far, including those the library has not yet delivered.
    int count(Bucket bucket) const;
    void countAll();
    void recount(const LibraryChanges& changes);

    // A walk of a library's samples, kept for the next inspector of that library: it holds while
    // neither the list nor any sample has changed since.
    struct Walk {
        std::weak_ptr<SampleLibrary> library;
        quint64 samplesRevision = 0;
        quint64 changesRevision = 0;
        std::vector<Bucket> buckets;
        std::array<int, bucketCount> counts{};
    };
    static QHash<const SampleLibrary*, Walk>& lastWalks();

    SampleLibraryPtr library_;
    // By row of the library's samples.
    std::vector<Bucket> buckets_;
    std::array<int, bucketCount> counts_{};
    CoalescedRefresh* refresh_;
};
