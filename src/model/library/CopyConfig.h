#pragma once

#include <QString>

#include <memory>

class SampleLibrary;

// The options of one copy of samples into a collection.
struct CopyConfig {
    std::shared_ptr<SampleLibrary> targetLibrary;
    QString destinationFolder;
    bool convertIfNeeded = false;
    bool truncateLongSamples = false;
    bool overwriteExisting = false;
};
