/*
 * Holds the export sheet's data and turns gestures into calls on the ExportManager. Choosing a
 * card stores its path and validation, the options and destination are gathered into one
 * ExportConfig, and that config decides both the counts shown and what is exported. startExport()
 * checks canExport(), raises a flag and starts the coroutine, which later stores a result or an
 * error. Changes from the options, destination, samples and manager are funnelled into changed(),
 * after which a listener reads everything again through the getters.
 */
#include "views/sheets/ExportSheetState.h"

#include "model/library/CopySkipReason.h"
#include "model/rules/CollectionRules.h"
#include "platform/Printf.h"
#include "views/sheets/ResultLines.h"

#include <QFileInfo>

// The parameters are moved into members first, so destinations_ must be given collectionType_, the
// member, and not the emptied parameter. That works because collectionType_ is declared before
// destinations_ in the class.
ExportSheetState::ExportSheetState(QList<SamplePtr> samples, const SampleLibraryPtr& library,
                                   CollectionType collectionType, ExportManager& exportManager,
                                   PresentedBinding isPresented, SheetDialogs dialogs, QObject* parent)
    : QObject(parent),
      samples_(std::move(samples)),
      collectionType_(std::move(collectionType)),
      exportManager_(&exportManager),
      isPresented_(std::move(isPresented)),
      dialogs_(std::move(dialogs)),
      options_(new SheetOptions(true, this)),
      destinations_(new ExportDestinationState(collectionType_, this))
{
    connect(options_, &SheetOptions::changed, this, &ExportSheetState::changed);
    connect(destinations_, &ExportDestinationState::changed, this, &ExportSheetState::changed);
    // A sample's verdict decides which count it falls under, so a validation change has to redraw
    // the sheet even though no option moved.
    sampleWatch_.watch(library, samples_, LibraryChanges::Field::validation, this,
                       [this](const SampleWatch::Heard&) { emit changed(); });
    // The braced list deduces a single type, so a signal with a different signature can't join
    // this loop and needs its own connect.
    for (auto signal : {&ExportManager::isExportingChanged, &ExportManager::exportProgressChanged,
                        &ExportManager::exportStatusChanged, &ExportManager::currentSampleChanged})
        connect(&exportManager, signal, this, &ExportSheetState::changed);
}

// Assigning an equal value emits nothing, which spares listeners a redraw.
template <typename T>
void ExportSheetState::set(T& field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

// --- card and destination -----------------------------------------------------------------------------

QString ExportSheetState::cardButtonText() const
{
    return QStringLiteral("Select ") + collectionType_.displayName() + QStringLiteral(" SD Card");
}

QString ExportSheetState::cardName() const
{
    return sdCardURL_ ? QFileInfo(*sdCardURL_).fileName() : QString();
}

ExportManager::ExportDestination ExportSheetState::managerDestination() const
{
    using Target = ExportManager::ExportDestination;
    // There is no default case, so a compiler that checks enum switches can point out a new
    // destination here. The squid bank's return stands after the switch to give every path a
    // value.
    switch (destinations_->destination()) {
    case Destination::folder:
        return Target::folder(sdCardURL_.value_or(QString()));
    case Destination::globalWavs:
        return Target::globalWavs();
    case Destination::project:
        return Target::project(destinations_->projectNumber());
    case Destination::morphageneRoot:
        return Target::morphageneRoot();
    case Destination::squidBank:
        break;
    }
    return Target::squidBank(destinations_->bankNumber());
}

// --- counts, options, progress ------------------------------------------------------------------

QList<SamplePtr> ExportSheetState::validSamples() const
{
    // The config includes the destination and the filename option, so a sample can move between
    // this list and samplesNeedingConversion() without its status changing.
    const ExportManager::ExportConfig config = exportConfig();
    QList<SamplePtr> list;
    for (const SamplePtr& sample : samples_)
        if (countsAsValid(sample->status()) && !ExportManager::rewritesAsWav(*sample, config))
            list << sample;
    return list;
}

QList<SamplePtr> ExportSheetState::samplesNeedingConversion() const
{
    const ExportManager::ExportConfig config = exportConfig();
    QList<SamplePtr> list;
    for (const SamplePtr& sample : samples_) {
        // Takes the samples validSamples() turned away because of rewritesAsWav. Both must build
        // the same config and ask the same question, or a sample would be counted twice or not at
        // all.
        const SampleStatus status = sample->status();
        if (status == SampleStatus::needsConversion
            || (countsAsValid(status) && ExportManager::rewritesAsWav(*sample, config)))
            list << sample;
    }
    return list;
}

QList<SamplePtr> ExportSheetState::exportableSamples() const
{
    // With 5 valid samples and 3 needing conversion this gives 8 while conversion is on and 5
    // while it is off. The order is by group, not the order of samples_.
    QList<SamplePtr> list = validSamples();
    if (options_->convertIfNeeded())
        list += samplesNeedingConversion();
    return list;
}

QList<SamplePtr> ExportSheetState::unexportableSamples() const
{
    QList<SamplePtr> list;
    for (const SamplePtr& sample : samples_) {
        // Looks at the status alone, so samples left out merely because conversion is off aren't
        // listed. With 5 valid, 3 needing conversion, 2 invalid and conversion off, 5 are
        // exportable and 2 unexportable.
        const SampleStatus status = sample->status();
        if (status == SampleStatus::notAnalyzed || status == SampleStatus::invalid)
            list << sample;
    }
    return list;
}

bool ExportSheetState::isExporting() const
{
    // Either flag is enough. If the manager has been destroyed, exportStarted_ alone decides.
    return exportStarted_ || (exportManager_ && exportManager_->isExporting());
}

bool ExportSheetState::canExport() const
{
    // A stored result blocks another export, while a stored error doesn't, so the user can try
    // again after a failure.
    return sdCardURL_ && !exportResult_ && !isExporting() && exportManager_ && !exportableSamples().isEmpty();
}

QStringList ExportSheetState::skippedLines() const
{
    if (!exportResult_)
        return {};
    // The same words as the copy sheet's for the same reasons.
    return ResultLines::of(exportResult_->skipped, [](const SkippedSample& entry) {
        // Every reason other than alreadyExists is worded as incompatible, including one added to
        // SkipReason later.
        return description(entry.reason == SkipReason::alreadyExists ? CopySkipReason::alreadyExists
                                                                     : CopySkipReason::incompatible);
    });
}

QStringList ExportSheetState::failedLines() const
{
    if (!exportResult_)
        return {};
    return ResultLines::of(exportResult_->failed, [](const FailedSample& entry) { return describe(entry.error); });
}

std::optional<RunningWork> ExportSheetState::runningWork() const
{
    if (!isExporting())
        return std::nullopt;
    return RunningWork{QStringLiteral("Exporting to \u201c") + cardName() + QStringLiteral("\u201d"), exportStatus()};
}

std::optional<QString> ExportSheetState::truncateLabel() const
{
    const auto maximum = collectionType_.spec().maxDuration();
    // Truncation is offered only as part of conversion and only for a collection type with a
    // maximum duration. A maximum of 30 reads "Truncate samples longer than 30s".
    if (!options_->convertIfNeeded() || !maximum)
        return std::nullopt;
    return QStringLiteral("Truncate samples longer than ") + cformat("%lld", static_cast<long long>(*maximum))
         + QStringLiteral("s");
}

QString ExportSheetState::filenameLabel() const
{
    return QStringLiteral("Use ") + collectionType_.displayName() + QStringLiteral(" filename format");
}

// The manager is held by a QPointer and may be destroyed before this state, so the three progress
// getters fall back to zero or an empty string.
double ExportSheetState::exportProgress() const { return exportManager_ ? exportManager_->exportProgress() : 0; }

QString ExportSheetState::exportStatus() const { return exportManager_ ? exportManager_->exportStatus() : QString(); }

QString ExportSheetState::currentSample() const
{
    return exportManager_ ? exportManager_->currentSample() : QString();
}

// --- gestures ----------------------------------------------------------------------------------

void ExportSheetState::chooseSDCard()
{
    if (!dialogs_.chooseFolder || !exportManager_)
        return;
    const QString type = collectionType_.displayName();
    const std::optional<QString> chosen =
        dialogs_.chooseFolder(QStringLiteral("Select the ") + type + QStringLiteral(" SD card root folder"),
                              QStringLiteral("Select"));
    // A cancelled panel leaves the previous card, its validation and the destination as they were.
    if (!chosen || chosen->isEmpty())
        return;
    sdCardURL_ = *chosen;
    // Path and validation are both replaced before resetDestination(), because a change reported
    // by destinations_ is passed on as changed() at once and listeners must not see the new card
    // with the old verdict.
    sdCardValidation_ = exportManager_->validateSDCard(*chosen, collectionType_);
    destinations_->resetDestination();
    emit changed();
}

void ExportSheetState::setUseModuleFilenaming(bool value) { set(useModuleFilenaming_, value); }

void ExportSheetState::startExport()
{
    // The guard is the button's enable rule: a second press while one export runs, or after a
    // result, starts nothing.
    if (!canExport())
        return;
    const QString root = *sdCardURL_;
    exportResult_.reset();
    // Clears the message of a failed attempt, so it doesn't stay beside the progress of the next
    // one.
    exportError_.reset();
    const ExportManager::ExportConfig config = exportConfig();
    // Must be set before runExport(): a QCoro task starts running inside the call, and if the
    // export finished without suspending, setting the flag afterwards would leave it raised for
    // good.
    exportStarted_ = true;
    emit changed();
    runExport(root, config);
}

ExportManager::ExportConfig ExportSheetState::exportConfig() const
{
    // Filled by position, and the last four values are all booleans, so a swapped pair would still
    // compile. Keep the order in step with ExportConfig.
    return {managerDestination(),          collectionType_,
            options_->convertIfNeeded(),   options_->truncateLongSamples(),
            options_->overwriteExisting(), useModuleFilenaming_};
}

void ExportSheetState::dismiss()
{
    if (isExporting())
        return;
    if (isPresented_)
        isPresented_(false);
}

void ExportSheetState::revealInFinder()
{
    if (exportResult_ && dialogs_.revealFolder)
        dialogs_.revealFolder(exportResult_->destination);
}

// The arguments are taken by value because the coroutine outlives startExport() and its locals.
QCoro::Task<> ExportSheetState::runExport(QString root, ExportManager::ExportConfig config)
{
    QPointer<ExportSheetState> self(this);
    // Fixed before the first suspension, so a later change of options or verdicts doesn't alter
    // the export under way.
    const QList<SamplePtr> samples = exportableSamples();
    // The export runs to its end even when the sheet is gone; only the sheet's state is then
    // left alone.
    QCoro::Task<ExportManager::Outcome> exporting = exportManager_->exportSamples(samples, root, config);
    ExportManager::Outcome outcome = co_await exporting;
    // The state may have been deleted during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // Flag and outcome are both settled before changed(), so a listener finds the result or error
    // already in place.
    exportStarted_ = false;
    if (auto* result = std::get_if<ExportResult>(&outcome))
        exportResult_ = std::move(*result);
    else
        exportError_ = std::get<ExportError>(outcome).description();
    emit changed();
}
