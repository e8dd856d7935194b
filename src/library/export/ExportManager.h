#pragma once

#include "audio/convert/AudioConverter.h"
#include "library/export/ExportDestination.h"
#include "library/export/ExportError.h"
#include "library/export/ExportResult.h"
#include "library/export/SDCardValidation.h"
#include "model/library/Sample.h"
#include "model/rules/CollectionType.h"
#include "platform/FileError.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// Writes samples onto a card or into a folder in one collection type's layout and names.
// Main thread only; file writing and conversion run on worker threads, one file at a time.
class ExportManager : public QObject {
    Q_OBJECT
public:
    using ExportDestination = ::ExportDestination;

    struct ExportConfig {
        ExportDestination destination;
        CollectionType collectionType = BuiltInModule::generic;
        bool convertIfNeeded = true;
        bool truncateLongSamples = true;
        bool overwriteExisting = false;
        bool useModuleFilenaming = false;
    };

    // The export either returns its result or ends with an error and no result.
    using Outcome = std::variant<ExportResult, ExportError>;

    explicit ExportManager(QObject* parent = nullptr);

    bool isExporting() const { return isExporting_; }
    double exportProgress() const { return exportProgress_; }
    const QString& exportStatus() const { return exportStatus_; }
    const QString& currentSample() const { return currentSample_; }

    QCoro::Task<Outcome> exportSamples(QList<SamplePtr> samples, QString root, ExportConfig config);

    // Runs once at the end of an export that wrote files, off the main thread, before it
    // reports completion; the reason on failure. FileOperations::flushFileSystem unless a test
    // puts its own.
    using FileSystemFlush = std::function<FileResult(const QString& folder)>;
    void setFileSystemFlush(FileSystemFlush flush) { fileSystemFlush_ = std::move(flush); }

    SDCardValidation validateSDCard(const QString& root, const CollectionType& type) const;
    void validateMultigrainCard(const QString& root, QStringList& info) const;
    void validateMorphageneCard(const QString& root, QStringList& info) const;
    void validateSquidSalmpleCard(const QString& root, QStringList& info) const;

    // Entries directly inside folder whose extension is "wav" in any case, hidden ones and
    // folders included. Absent when the folder cannot be listed (error set when asked for).
    static std::optional<int> countAudioFiles(const QString& folder, QString* error = nullptr);

    // The per-folder file limit that applies to a destination, if any.
    static std::optional<int> fileLimit(const CollectionType& type, const ExportDestination& destination);
    // Without module naming: the name with characters no card file system takes replaced by
    // "_" and cut to 200 characters; the caller adds the extension.
    static QString safeBaseName(const QString& name);
    // The file name of the sample at a 1-based position: the module's, or its own made safe
    // with ".wav", or with its own extension when its bytes are to be copied as they are.
    static QString outputName(int position, const Sample& sample, const ExportConfig& config, bool copiedAsIs);
    // Whether a sample that needs no conversion is still converted, to WAV in its own format:
    // its output name says ".wav" and its own extension another format. The export decides
    // from the file's bytes; this tells it beforehand from the names.
    static bool rewritesAsWav(const Sample& sample, const ExportConfig& config);

signals:
    void isExportingChanged();
    void exportProgressChanged();
    void exportStatusChanged();
    void currentSampleChanged();

private:
    friend class ExportSteps;
    void reportProgress(int index, int total, const QString& sampleName);
    void setIsExporting(bool value);
    void setExportProgress(double value);
    void setExportStatus(const QString& value);
    void setCurrentSample(const QString& value);

    bool isExporting_ = false;
    double exportProgress_ = 0;
    QString exportStatus_;
    QString currentSample_;
    std::shared_ptr<AudioConverter> converter_ = std::make_shared<AudioConverter>();
    FileSystemFlush fileSystemFlush_;
};
