#include "library/transfer/SampleTransfer.h"

#include "audio/io/AudioFileReader.h"
#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"
#include "platform/PathNames.h"
#include "platform/Preferences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <deque>

#include <sys/stat.h>

namespace {

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A sample begun and named on the main thread, to be copied off it.
struct PlannedTransfer {
    int index = 0;
    QString source;
    QString destination;
    TransferMethod method = TransferMethod::copy;
};

// How long a group copies before the main thread hears of it: long enough that handing
// over costs little beside the copies, short enough that a group of large files does not
// hold the pool's thread from other work for long.
constexpr qint64 groupNanoseconds = 8'000'000;

// The outcomes of the leading samples of `planned`, copied in their order: all of them, or
// fewer when the time is up or the owner went (never none).
QList<TransferOutcome> transferInTurn(const QList<PlannedTransfer>& planned, const TransferSettings& settings,
                                      AudioConverter& converter, const std::atomic<bool>& ownerGone)
{
    QElapsedTimer clock;
    clock.start();
    QList<TransferOutcome> outcomes;
    outcomes.reserve(planned.size());
    for (const PlannedTransfer& one : planned) {
        if (!outcomes.isEmpty() && (ownerGone.load() || clock.nsecsElapsed() >= groupNanoseconds))
            break;
        outcomes.append(SampleTransfer::transferOne(one.source, one.destination, one.method, settings, converter));
    }
    return outcomes;
}

} // namespace

bool SampleTransfer::namesWav(const QString& path)
{
    return PathNames::extension(path).compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
}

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
    auto recordConversion = [&outcome](const auto& convert) {
        ConversionFailure failure = ConversionError::conversionFailed();
        if (convert(&failure)) {
            outcome.converted = true;
        } else {
            outcome.kind = TransferOutcome::Kind::failed;
            outcome.failure = std::move(failure);
        }
    };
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
        recordConversion([&](ConversionFailure* failure) {
            return converter.convert(source, destination, settings.target, settings.truncateLongSamples,
                                     settings.quality, failure);
        });
    } else if (method == TransferMethod::copyFolder) {
        if (const FileResult failed = FileOperations::copyFolder(source, destination)) {
            outcome.kind = TransferOutcome::Kind::failed;
            outcome.failure = *failed;
        }
    } else if (namesWav(destination) && AudioFileReader::holdsWav(source) == false) {
        // A sampler goes by the name: other bytes under it make a file it cannot play. A source
        // that cannot be read at all fails as its copy would.
        if (settings.convertIfNeeded)
            recordConversion([&](ConversionFailure* failure) {
                return converter.convertToWav(source, destination, failure);
            });
        else
            outcome.kind = TransferOutcome::Kind::refused;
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
    const qsizetype groupSize = std::max(1, steps.groupSize());
    // Set as the owner goes: a group stops after the file it is writing, as a lone copy ends.
    const auto ownerGone = std::make_shared<std::atomic<bool>>(!owner);
    const QMetaObject::Connection watching =
        owner ? QObject::connect(owner.data(), &QObject::destroyed, [ownerGone] { ownerGone->store(true); })
              : QMetaObject::Connection();
    const auto unwatch = qScopeGuard([watching] { QObject::disconnect(watching); });

    // Begun and named, not yet copied; each with its access to its library held until copied.
    QList<PlannedTransfer> planned;
    std::deque<std::optional<LibraryAccess>> accesses;
    for (int next = 0; next < total || !planned.isEmpty();) {
        for (; next < total && planned.size() < groupSize; ++next) {
            const SamplePtr& sample = samples[next];
            if (!steps.begin(next, total, sample))
                continue;
            const TransferMethod method = steps.method(*sample);
            planned.append({next, sample->url(), steps.destination(next, *sample, method), method});
            accesses.emplace_back();
            if (const std::optional<QString> library = sample->libraryURL())
                accesses.back().emplace(*library);
        }
        if (planned.isEmpty())
            continue;
        // Kept out of the co_await expression: GCC 12 mishandles temporaries there.
        QFuture<QList<TransferOutcome>> transferring = QtConcurrent::run(
            &BackgroundPools::fileWork(), [planned, settings, converter, ownerGone] {
                return transferInTurn(planned, settings, *converter, *ownerGone);
            });
        const QList<TransferOutcome> outcomes = co_await transferring;
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            accesses.pop_front();
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            steps.finish(samples[planned[i].index], outcomes[i]);
        if (!owner)
            co_return false;
        planned.remove(0, outcomes.size());
    }
    co_return true;
}
