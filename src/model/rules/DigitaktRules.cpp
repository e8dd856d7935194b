#include "model/rules/DigitaktRules.h"

#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {
constexpr qint64 maxSamples = 2048;
}

const DigitaktSpec& DigitaktSpec::instance()
{
    static const DigitaktSpec spec;
    return spec;
}

QString DigitaktSpec::displayName() const { return QStringLiteral("Digitakt"); }
QString DigitaktSpec::iconName() const { return QStringLiteral("mfg-elektron"); }
QString DigitaktSpec::colorName() const { return QStringLiteral("indigo"); }
QString DigitaktSpec::manufacturer() const { return QStringLiteral("Elektron"); }
std::optional<double> DigitaktSpec::sampleRate() const { return 48000.0; }
std::optional<int> DigitaktSpec::bitDepth() const { return 16; }
std::optional<int> DigitaktSpec::channels() const { return 1; }
std::optional<double> DigitaktSpec::maxDuration() const { return 33.0; }
QSet<QString> DigitaktSpec::formats() const
{
    static const QSet<QString> formats{QStringLiteral("wav")};
    return formats;
}

QList<ValidationIssue> DigitaktSpec::validateSample(int bitDepth, int channels,
                                                    const QString& extension, double sampleRate,
                                                    double duration) const
{
    return SampleChecks::standard({48000.0, 16, 1, 33.0, true, formats()}, bitDepth, channels,
                                extension, sampleRate, duration);
}

LibraryValidation DigitaktSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                const QString& /*folderPath*/) const
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    const qint64 n = rules::sampleCount(rootItems);
    if (n > maxSamples)
        result.issues.append(LibraryIssue::tooManyFilesTotal(n, maxSamples));
    result.info.append(QString::number(n) + QStringLiteral(" samples"));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}
