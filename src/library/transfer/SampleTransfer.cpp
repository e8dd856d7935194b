#include "library/transfer/SampleTransfer.h"

#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"
#include "platform/Preferences.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

namespace {

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

ConversionQuality SampleTransfer::storedQuality()
{
    return conversionQualityFromString(Preferences::value(Preferences::conversionQuality))
        .value_or(ConversionQuality::fast);
}

TransferOutcome SampleTransfer::transferOne(const QString& source, const QString& destination, TransferMethod method,
                                            const TransferSettings& settings, AudioConverter& converter)
{
    TransferOutcome outcome;
    outcome.destination = destination;
    if (FileOperations::exists(destination)
        && (!settings.overwriteExisting || FileOperations::isSameFile(source, destination))) {
        // A source that is its own destination must never be replaced by a copy of itself.
        outcome.kind = TransferOutcome::Kind::alreadyThere;
    } else if (isFolder(destination)) {
        // Only a file is ever replaced: what a folder holds is not ours to remove.
        outcome.kind = TransferOutcome::Kind::folderInTheWay;
    } else if (method == TransferMethod::refuse) {
        outcome.kind = TransferOutcome::Kind::refused;
    } else if (method == TransferMethod::convert) {
        ConversionFailure failure = ConversionError::conversionFailed();
        if (converter.convert(source, destination, settings.target, settings.truncateLongSamples, settings.quality,
                              &failure)) {
            outcome.converted = true;
        } else {
            outcome.kind = TransferOutcome::Kind::failed;
            outcome.failure = std::move(failure);
        }
    } else if (method == TransferMethod::copyFolder) {
        if (const FileResult failed = FileOperations::copyFolder(source, destination)) {
            outcome.kind = TransferOutcome::Kind::failed;
            outcome.failure = *failed;
        }
    } else {
        const auto existing =
            settings.overwriteExisting ? FileOperations::Existing::replace : FileOperations::Existing::keep;
        if (const FileResult failed = FileOperations::copyFile(source, destination, existing)) {
            outcome.kind = TransferOutcome::Kind::failed;
            outcome.failure = *failed;
        }
    }
    return outcome;
}

QCoro::Task<bool> SampleTransfer::run(QList<SamplePtr> samples, TransferSettings settings,
                                      std::shared_ptr<AudioConverter> converter, TransferSteps& steps,
                                      QPointer<QObject> owner)
{
    const int total = int(samples.size());
    for (int i = 0; i < total; ++i) {
        const SamplePtr sample = samples[i];
        if (!steps.begin(i, total, sample))
            continue;
        const TransferMethod method = steps.method(*sample);
        const QString destination = steps.destination(i, *sample, method);
        const QString source = sample->url();
        std::optional<LibraryAccess> access;
        if (const std::optional<QString> library = sample->libraryURL())
            access.emplace(*library);
        // Kept out of the co_await expression: GCC 12 mishandles temporaries there.
        QFuture<TransferOutcome> transferring =
            QtConcurrent::run(&BackgroundPools::fileWork(), [source, destination, method, settings, converter] {
                return transferOne(source, destination, method, settings, *converter);
            });
        const TransferOutcome outcome = co_await transferring;
        access.reset();
        steps.finish(sample, outcome);
        if (!owner)
            co_return false;
    }
    co_return true;
}
