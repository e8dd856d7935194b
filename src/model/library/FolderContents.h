#pragma once

#include "model/library/StatusCounts.h"

// What a folder holds, as its inspector counts it: every sample below it, and of those the
// ones whose verdict is valid (warnings allowed) or asks for conversion alone. Unlike the
// badges, ignored samples count, and a sample not analysed yet counts by the verdict it has.
struct FolderContents {
    int samples = 0;
    int valid = 0;
    int needsConversion = 0;

    void add(const Sample& sample) { add(StatusCounts::kindOf(sample), 1); }
    void add(StatusCounts::Kind kind, int count)
    {
        samples += count;
        valid += count * int(kind.verdict == StatusCounts::Kind::Verdict::valid);
        needsConversion += count * int(kind.verdict == StatusCounts::Kind::Verdict::needsConversion);
    }
    FolderContents& operator+=(const FolderContents& other)
    {
        samples += other.samples;
        valid += other.valid;
        needsConversion += other.needsConversion;
        return *this;
    }
    bool operator==(const FolderContents&) const = default;
};
