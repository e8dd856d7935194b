/*
 * Binds the three clearing callbacks to the process-wide stores and runs a reset in two stages:
 * persistent data first, memory afterwards. The callbacks are copied into the coroutine and again
 * into the queued closure, so the object that started the reset need not outlive either stage.
 */
#include "library/services/DataReset.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "model/metadata/MetadataStore.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

DataReset DataReset::sharedStores()
{
    return {
        [] { MetadataStore::shared().clearAll(); },
        [] { AudioAnalyzer::shared().cache().clear(); },
        [] { WaveformGenerator::shared().waveformCache().clearAll(); },
    };
}

QCoro::Task<> DataReset::run() const
{
    // Whoever holds this reset may be gone when the folders are.
    const DataReset stores = *this;

    UserDefaults& defaults = UserDefaults::standard();
    defaults.removeAll();
    defaults.sync();

    if (QFileInfo(AppPaths::applicationSupport()).isDir()) {
        const QString bundleFolder = AppPaths::bundleSupport();
        // The path is captured by value for the worker thread. Awaiting the future keeps the
        // clearing below from being queued until both folders have been dealt with.
        QFuture<void> removing = QtConcurrent::run(&BackgroundPools::fileWork(), [bundleFolder] {
            QDir(bundleFolder + QStringLiteral("/AnalysisCache")).removeRecursively();
            QDir(bundleFolder + QStringLiteral("/WaveformCache")).removeRecursively();
        });
        co_await removing;
    }

    // With the application object as context, the closure is dropped if that object is destroyed
    // first.
    QTimer::singleShot(0, QCoreApplication::instance(), [stores] {
        if (stores.clearMetadata)
            stores.clearMetadata();
        if (stores.clearAnalysisCache)
            stores.clearAnalysisCache();
        if (stores.clearWaveformCache)
            stores.clearWaveformCache();
    });
}
