/*
 * Builds numbered names beside a sample and moves a finished file onto one that can be taken.
 * firstFreeName merely looks, while placeUnderFreeName claims a name by trying the move itself, so
 * a name that was free a moment ago and is now taken costs just another attempt.
 */
#include "library/editing/NewSampleNames.h"

#include "platform/FileOperations.h"

#include <QFileInfo>

#include <cerrno>

namespace NewSampleNames {

namespace {

constexpr int firstNumber = 2;
// Far beyond any real folder; stops a loop over a folder that refuses every name.
constexpr int lastNumber = 100000;

} // namespace

QString nameInSeries(const QString& sampleFile, int n)
{
    const QFileInfo info(sampleFile);
    const QString extension = info.suffix();
    // "loop.v2.wav" with n 3 gives "loop.v2-3.wav": the last suffix alone counts as the extension.
    QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return info.path() + QLatin1Char('/') + name;
}

QString firstFreeName(const QString& sampleFile)
{
    int n = firstNumber;
    // The search ends at 100000, and that name is returned without being tested.
    while (n < lastNumber && FileOperations::exists(nameInSeries(sampleFile, n)))
        ++n;
    return nameInSeries(sampleFile, n);
}

std::optional<QString> placeUnderFreeName(const QString& file, const QString& sampleFile,
                                          const std::optional<QString>& preferred, QString* error)
{
    auto tryName = [&](const QString& candidate, bool* taken) -> bool {
        const auto failed = FileOperations::moveNoReplace(file, candidate);
        if (!failed)
            return true;
        *taken = FileOperations::exists(candidate);
        // A taken name leaves `error` alone so the next one can be tried; a different failure ends
        // the search with its text.
        if (!*taken)
            *error = failed->text();
        return false;
    };
    bool taken = false;
    if (preferred) {
        if (tryName(*preferred, &taken))
            return preferred;
        if (!taken)
            return std::nullopt;
    }
    for (int n = firstNumber; n <= lastNumber; ++n) {
        const QString candidate = nameInSeries(sampleFile, n);
        if (tryName(candidate, &taken))
            return candidate;
        if (!taken)
            return std::nullopt;
    }
    *error = FileError(EEXIST).text();
    return std::nullopt;
}

} // namespace NewSampleNames
