#pragma once

#include "model/library/Sample.h"

// Samples by their standing, as the badges of a library's or a folder's row count them.
// Ignored samples count nowhere; a sample not analysed yet is pending whatever its verdict; an
// analysed sample without a verdict counts as invalid.
struct StatusCounts {
    int valid = 0;
    int needsConversion = 0;
    int invalid = 0;
    int pending = 0;

    // Where one sample counts: under its badge, and by its verdict alone, which is what a
    // folder's contents count (FolderContents), ignored and unanalysed samples included.
    struct Kind {
        enum class Badge : quint8 { nowhere, valid, needsConversion, invalid, pending };
        enum class Verdict : quint8 { valid, needsConversion, other };
        Badge badge = Badge::nowhere;
        Verdict verdict = Verdict::other;
        bool operator==(const Kind&) const = default;
    };
    static Kind kindOf(const Sample& sample);

    void add(const Sample& sample) { add(kindOf(sample), 1); }
    // Without branches: a count of a large tree meets the kinds in no order a branch could learn.
    void add(Kind kind, int count)
    {
        valid += count * int(kind.badge == Kind::Badge::valid);
        needsConversion += count * int(kind.badge == Kind::Badge::needsConversion);
        invalid += count * int(kind.badge == Kind::Badge::invalid);
        pending += count * int(kind.badge == Kind::Badge::pending);
    }
    StatusCounts& operator+=(const StatusCounts& other);
    bool operator==(const StatusCounts&) const = default;
};
