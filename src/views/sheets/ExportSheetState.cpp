#include "views/sheets/ExportSheetState.h"

#include "model/rules/CollectionRules.h"
#include "platform/Printf.h"

#include <QFileInfo>

namespace {

struct DestinationName {
    ExportSheetState::Destination destination;
    const char* text;
};

constexpr DestinationName kDestinationNames[] = {
    {ExportSheetState::Destination::folder, "Folder"},
    {ExportSheetState::Destination::globalWavs, "Global Wavs (/Wavs)"},
    {ExportSheetState::Destination::project, "Project Folder"},
    {ExportSheetState::Destination::morphageneRoot, "Morphagene Reels"},
    {ExportSheetState::Destination::squidBank, "Squid Bank"},
};

} // namespace

QString ExportSheetState::toString(Destination destination)
{
    for (const auto& entry : kDestinationNames)
        if (entry.destination == destination)
            return QLatin1String(entry.text);
    return {};
}

std::optional<ExportSheetState::Destination> ExportSheetState::destinationFromString(const QString& raw)
{
    for (const auto& entry : kDestinationNames)
        if (raw == QLatin1String(entry.text))
            return entry.destination;
    return std::nullopt;
}

ExportSheetState::ExportSheetState(QList<SamplePtr> samples, CollectionType collectionType,
                                   ExportManager& exportManager, PresentedBinding isPresented, SheetDialogs dialogs,
                                   QObject* parent)
    : QObject(parent),
      samples_(std::move(samples)),
      collectionType_(std::move(collectionType)),
      exportManager_(&exportManager),
      isPresented_(std::move(isPresented)),
      dialogs_(std::move(dialogs))
{
    for (const SamplePtr& sample : samples_)
        connect(sample.get(), &Sample::validationChanged, this, &ExportSheetState::changed);
    for (auto signal : {&ExportManager::isExportingChanged, &ExportManager::exportProgressChanged,
                        &ExportManager::exportStatusChanged, &ExportManager::currentSampleChanged})
        connect(&exportManager, signal, this, &ExportSheetState::changed);
}

template <typename T>
void ExportSheetState::set(T& field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

// --- destination -----------------------------------------------------------------------------

QList<ExportSheetState::Destination> ExportSheetState::availableDestinations() const
{
    const auto module = collectionType_.builtInModule();
    if (module == BuiltInModule(BuiltInModule::multigrain))
        return {Destination::globalWavs, Destination::project};
    if (module == BuiltInModule(BuiltInModule::morphagene))
        return {Destination::morphageneRoot, Destination::folder};
    if (module == BuiltInModule(BuiltInModule::squidSalmple))
        return {Destination::squidBank, Destination::folder};
    return {Destination::folder};
}

QString ExportSheetState::cardButtonText() const
{
    return QStringLiteral("Select ") + collectionType_.displayName() + QStringLiteral(" SD Card");
}

QString ExportSheetState::cardName() const
{
    return sdCardURL_ ? QFileInfo(*sdCardURL_).fileName() : QString();
}

QString ExportSheetState::projectLabel() const
{
    return QStringLiteral("Project ") + cformat("%lld", static_cast<long long>(projectNumber_));
}

QString ExportSheetState::bankLabel() const
{
    return QStringLiteral("Bank ") + cformat("%lld", static_cast<long long>(bankNumber_));
}

ExportManager::ExportDestination ExportSheetState::managerDestination() const
{
    using Target = ExportManager::ExportDestination;
    switch (destination_) {
    case Destination::folder:
        return Target::folder(sdCardURL_.value_or(QString()));
    case Destination::globalWavs:
        return Target::globalWavs();
    case Destination::project:
        return Target::project(projectNumber_);
    case Destination::morphageneRoot:
        return Target::morphageneRoot();
    case Destination::squidBank:
        break;
    }
    return Target::squidBank(bankNumber_);
}

// --- counts, options, progress ------------------------------------------------------------------

QList<SamplePtr> ExportSheetState::validSamples() const
{
    QList<SamplePtr> list;
    for (const SamplePtr& sample : samples_)
        if (countsAsValid(sample->status()))
            list << sample;
    return list;
}

QList<SamplePtr> ExportSheetState::samplesNeedingConversion() const
{
    QList<SamplePtr> list;
    for (const SamplePtr& sample : samples_)
        if (sample->status() == SampleStatus::needsConversion)
            list << sample;
    return list;
}

QList<SamplePtr> ExportSheetState::exportableSamples() const
{
    QList<SamplePtr> list = validSamples();
    if (convertIfNeeded_)
        list += samplesNeedingConversion();
    return list;
}

QList<SamplePtr> ExportSheetState::unexportableSamples() const
{
    QList<SamplePtr> list;
    for (const SamplePtr& sample : samples_) {
        const SampleStatus status = sample->status();
        if (status == SampleStatus::notAnalyzed || status == SampleStatus::invalid)
            list << sample;
    }
    return list;
}

bool ExportSheetState::isExporting() const
{
    return exportStarted_ || (exportManager_ && exportManager_->isExporting());
}

bool ExportSheetState::canExport() const
{
    return sdCardURL_ && !exportResult_ && !isExporting() && exportManager_ && !exportableSamples().isEmpty();
}

std::optional<QString> ExportSheetState::truncateLabel() const
{
    const auto maximum = collectionType_.spec().maxDuration();
    if (!convertIfNeeded_ || !maximum)
        return std::nullopt;
    return QStringLiteral("Truncate samples longer than ") + cformat("%lld", static_cast<long long>(*maximum))
         + QStringLiteral("s");
}

QString ExportSheetState::filenameLabel() const
{
    return QStringLiteral("Use ") + collectionType_.displayName() + QStringLiteral(" filename format");
}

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
    if (!chosen || chosen->isEmpty())
        return;
    sdCardURL_ = *chosen;
    sdCardValidation_ = exportManager_->validateSDCard(*chosen, collectionType_);
    destination_ = availableDestinations().value(0, destination_);
    emit changed();
}

void ExportSheetState::setDestination(Destination destination) { set(destination_, destination); }

void ExportSheetState::setProjectNumber(int number) { set(projectNumber_, std::clamp(number, 1, maxProjectNumber)); }

void ExportSheetState::setBankNumber(int number) { set(bankNumber_, std::clamp(number, 1, maxBankNumber)); }

void ExportSheetState::setConvertIfNeeded(bool value) { set(convertIfNeeded_, value); }

void ExportSheetState::setTruncateLongSamples(bool value) { set(truncateLongSamples_, value); }

void ExportSheetState::setOverwriteExisting(bool value) { set(overwriteExisting_, value); }

void ExportSheetState::setUseModuleFilenaming(bool value) { set(useModuleFilenaming_, value); }

void ExportSheetState::startExport()
{
    // The guard is the button's enable rule: a second press while one export runs, or after a
    // result, starts nothing.
    if (!canExport())
        return;
    const QString root = *sdCardURL_;
    exportResult_.reset();
    exportError_.reset();
    const ExportManager::ExportConfig config{managerDestination(), collectionType_,    convertIfNeeded_,
                                             truncateLongSamples_, overwriteExisting_, useModuleFilenaming_};
    exportStarted_ = true;
    emit changed();
    runExport(root, config);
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

QCoro::Task<> ExportSheetState::runExport(QString root, ExportManager::ExportConfig config)
{
    QPointer<ExportSheetState> self(this);
    const QList<SamplePtr> samples = exportableSamples();
    // The export runs to its end even when the sheet is gone; only the sheet's state is then
    // left alone.
    QCoro::Task<ExportManager::Outcome> exporting = exportManager_->exportSamples(samples, root, config);
    ExportManager::Outcome outcome = co_await exporting;
    if (!self)
        co_return;
    exportStarted_ = false;
    if (auto* result = std::get_if<ExportResult>(&outcome))
        exportResult_ = std::move(*result);
    else
        exportError_ = std::get<ExportError>(outcome).description();
    emit changed();
}
