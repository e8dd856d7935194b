#pragma once

#include "library/export/ExportManager.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"
#include "views/sheets/ExportDestinationState.h"
#include "views/sheets/RunningWork.h"
#include "views/sheets/SheetDialogs.h"
#include "views/sheets/SheetOptions.h"
#include "views/sheets/SheetPresentation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// What the export sheet shows and does, without widgets: the card and destination, the counts
// and options, the export through the ExportManager and its outcome. Main thread only.
// changed() fires on every change of the state, the samples' verdicts (heard through `library`,
// which lists them) or the manager's progress.
class ExportSheetState : public QObject {
    Q_OBJECT
public:
    using Destination = ExportDestinationState::Destination;

    ExportSheetState(QList<SamplePtr> samples, const SampleLibraryPtr& library, CollectionType collectionType,
                     ExportManager& exportManager, PresentedBinding isPresented, SheetDialogs dialogs,
                     QObject* parent = nullptr);

    const QList<SamplePtr>& samples() const { return samples_; }
    const CollectionType& collectionType() const { return collectionType_; }
    const std::optional<QString>& sdCardURL() const { return sdCardURL_; }
    // Parts of this state: their changes are its changes too.
    ExportDestinationState& destinations() const { return *destinations_; }
    SheetOptions& options() const { return *options_; }
    bool useModuleFilenaming() const { return useModuleFilenaming_; }
    const std::optional<SDCardValidation>& sdCardValidation() const { return sdCardValidation_; }
    const std::optional<ExportResult>& exportResult() const { return exportResult_; }
    // The description of the error the last export ended with.
    const std::optional<QString>& exportError() const { return exportError_; }

    // --- card and destination --------------------------------------------------------------------
    QString cardButtonText() const;
    // The card folder's own name, once one is chosen.
    QString cardName() const;
    // Meaningful once a card is chosen.
    ExportManager::ExportDestination managerDestination() const;

    // --- counts, options, progress, results --------------------------------------------------------
    // A sample the export would convert only to give it its ".wav" name counts as needing
    // conversion: what the sheet says will be converted is what the export converts.
    QList<SamplePtr> validSamples() const;
    QList<SamplePtr> samplesNeedingConversion() const;
    // Valid samples first, then (with conversion on) those that need it: the numbering order.
    QList<SamplePtr> exportableSamples() const;
    QList<SamplePtr> unexportableSamples() const;
    // True from the press of "Export" until the manager reports the export over.
    bool isExporting() const;
    bool canExport() const;
    bool isCancelEnabled() const { return !isExporting(); }
    // Absent while the truncation option is hidden.
    std::optional<QString> truncateLabel() const;
    QString filenameLabel() const;
    // Under the result's "Skipped" and "Failed" rows: which samples, and why.
    QStringList skippedLines() const;
    QStringList failedLines() const;
    double exportProgress() const;
    QString exportStatus() const;
    QString currentSample() const;
    std::optional<RunningWork> runningWork() const;

    // --- gestures ------------------------------------------------------------------------------
    void chooseSDCard();
    void setUseModuleFilenaming(bool value);
    void startExport();
    // "Cancel" and "Done"; nothing closes the sheet while it exports.
    void dismiss();
    void revealInFinder();

signals:
    void changed();

private:
    // The options as they stand.
    ExportManager::ExportConfig exportConfig() const;
    QCoro::Task<> runExport(QString root, ExportManager::ExportConfig config);
    template <typename T>
    void set(T& field, T value);

    QList<SamplePtr> samples_;
    CollectionType collectionType_;
    QPointer<ExportManager> exportManager_;
    PresentedBinding isPresented_;
    SheetDialogs dialogs_;

    std::optional<QString> sdCardURL_;
    SheetOptions* options_;
    ExportDestinationState* destinations_;
    bool useModuleFilenaming_ = true;
    std::optional<SDCardValidation> sdCardValidation_;
    std::optional<ExportResult> exportResult_;
    std::optional<QString> exportError_;
    // Covers the moment between the press and the manager's own flag, and its late reset.
    bool exportStarted_ = false;
    SampleWatch sampleWatch_;
};
