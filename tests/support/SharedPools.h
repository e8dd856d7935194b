#pragma once

#include "platform/BackgroundPool.h"

#include <QThreadPool>

// Waits until the work handed to the shared pools, and to Qt's own, has ended.
inline void waitForSharedPools()
{
    QThreadPool::globalInstance()->waitForDone();
    BackgroundPools::fileWork().waitForDone();
    BackgroundPools::audioEdits().waitForDone();
    BackgroundPools::waveforms().waitForDone();
    BackgroundPools::storeQueries().waitForDone();
    BackgroundPools::folderListings().waitForDone();
}
