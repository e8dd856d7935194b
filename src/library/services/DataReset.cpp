#include "views/settings/DataReset.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/waveform/WaveformGenerator.h"
#include "model/metadata/MetadataStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

DataReset DataReset::sharedStores()
{
    return {
        [] { MetadataStore::shared().clearAll(); },
        [] { AudioAnalyzer::shared().cache().clear(); },
        [] { WaveformGenerator::shared().waveformCache().clearAll(); },
    };
}

void DataReset::run() const
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.removeAll();
    defaults.sync();

    if (QFileInfo(AppPaths::applicationSupport()).isDir()) {
        const QString bundleFolder = AppPaths::bundleSupport();
        QDir(bundleFolder + QStringLiteral("/AnalysisCache")).removeRecursively();
        QDir(bundleFolder + QStringLiteral("/WaveformCache")).removeRecursively();
    }

    QTimer::singleShot(0, QCoreApplication::instance(),
                       [clearMetadata = clearMetadata, clearAnalysis = clearAnalysisCache,
                        clearWaveforms = clearWaveformCache] {
                           if (clearMetadata)
                               clearMetadata();
                           if (clearAnalysis)
                               clearAnalysis();
                           if (clearWaveforms)
                               clearWaveforms();
                       });
}
