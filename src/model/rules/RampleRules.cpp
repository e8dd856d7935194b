/*
 * Checks kits and cards for the Rample and names files exported to it. Two name parsers carry the
 * rules: one accepts kit folders such as "A0", the other reads the voice from the first character
 * of a file name. Validation uses the first to choose between checking one kit, with a count per
 * voice, and counting the kits on a card. File-name validation and the kit check share the second,
 * so both agree on what a usable name is.
 */
#include "model/rules/RampleRules.h"

#include "model/library/FileSystemItem.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {

constexpr qint64 maxKits = 2600;
constexpr qint64 maxSamplesPerVoice = 12;
constexpr int voices = 4;

// Tallies the direct samples by voice and reports each voice over 12, then all unusable names
// together in one issue.
LibraryValidation checkKit(const QList<FileSystemItemPtr>& items, const QString& kitName)
{
    qint64 perVoice[voices] = {};
    qint64 invalidNames = 0;
    for (const auto& item : items) {
        // Folders and files without a sample are passed over, so a text file in a kit is not
        // reported as a wrong name.
        if (item->isFolder() || !item->sample())
            continue;
        if (const auto voice = RampleSpec::voiceNumber(item->name()))
            ++perVoice[*voice - 1];
        else
            ++invalidNames;
    }
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    for (int voice = 1; voice <= voices; ++voice) {
        const qint64 count = perVoice[voice - 1];
        // Voices without samples get no info line, and an empty voice is no issue.
        if (count < 1)
            continue;
        result.info.append(QStringLiteral("Voice %1: %2/%3 samples")
                               .arg(voice)
                               .arg(count)
                               .arg(maxSamplesPerVoice));
        if (count > maxSamplesPerVoice)
            result.issues.append(LibraryIssue::tooManyFilesPerFolder(
                QStringLiteral("Voice %1").arg(voice), count, maxSamplesPerVoice));
    }
    if (invalidNames > 0) {
        // One issue carries the whole count: five wrong names give one entry with 5.
        result.issues.append(LibraryIssue::invalidSamplesInFolder(kitName, invalidNames));
        result.info.append(QString::number(invalidNames)
                           + QStringLiteral(" files with invalid names (must start with 1-4)"));
    }
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

// Counts kits and their direct samples, leaving out other folders and loose files. The contents of
// a kit are not checked against the voice rules here; that happens when the kit folder itself is
// validated.
LibraryValidation checkRampleCard(const QList<FileSystemItemPtr>& items)
{
    qint64 kits = 0;
    qint64 samples = 0;
    for (const auto& item : items) {
        if (!item->isFolder() || !RampleSpec::isKitFolderName(item->name()))
            continue;
        ++kits;
        for (const auto& child : rules::childrenOrEmpty(item)) {
            if (!child->isFolder() && child->sample())
                ++samples;
        }
    }
    LibraryValidation result;
    result.structureType = LibraryStructureType::banksFolder();
    // 26 letters with 100 numbers each give 2600, but spellings such as "A1" and "A01" are
    // separate folders and can push the count higher.
    if (kits > maxKits)
        result.issues.append(LibraryIssue::tooManyBanks(kits, maxKits));
    result.info.append(QString::number(kits) + QStringLiteral(" kits"));
    result.info.append(QString::number(samples) + QStringLiteral(" samples total"));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

} // namespace

RampleSpec::RampleSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Rample"),
          .iconName = QStringLiteral("mfg-squarp"),
          .colorName = QStringLiteral("blue"),
          .manufacturer = QStringLiteral("Squarp Instruments"),
          .sample = {.sampleRate = 44100.0, .bitDepth = 16, .formats = {QStringLiteral("wav")}},
      })
{
}

const RampleSpec& RampleSpec::instance()
{
    static const RampleSpec spec;
    return spec;
}

bool RampleSpec::isKitFolderName(const QString& name)
{
    // Counts characters as the user sees them, so a letter with a combining accent is one
    // character and fails for lack of a number.
    if (rules::characterCount(name) < 2)
        return false;
    const QString letter = rules::firstCharacter(name);
    // A size other than 1 means the first character takes several UTF-16 units, so it cannot be a
    // plain letter. Lower-case letters fail as well.
    if (letter.size() != 1 || letter[0] < u'A' || letter[0] > u'Z')
        return false;
    const auto number = rules::parseWholeDecimal(QStringView(name).mid(1));
    // Taken as unsigned, so negative numbers are out of range too.
    return number && quint64(*number) < 100;
}

std::optional<int> RampleSpec::voiceNumber(const QString& filename)
{
    QString stem = filename;
    const qsizetype dot = stem.lastIndexOf(u'.');
    // The dot must not be the first character: "1.wav" becomes "1", while ".wav" stays whole and
    // fails the digit test.
    if (dot > 0)
        stem.truncate(dot);
    const QString first = rules::firstCharacter(stem);
    // The size test also refuses a digit joined with a combining mark, which would otherwise pass
    // on its first unit.
    if (first.size() != 1 || first[0] < u'1' || first[0] > u'4')
        return std::nullopt;
    return first[0].unicode() - u'0';
}

QList<ValidationIssue> RampleSpec::validateFilename(const QString& filename,
                                                    const QString& /*relativePath*/) const
{
    // Only the start of the name counts. "1kick.wav" passes too, although the hint below shows an
    // underscore.
    if (voiceNumber(filename))
        return {};
    return {ValidationIssue::invalidFilename(
        filename, QStringLiteral("1_name.wav, 2_name.wav, 3_name.wav, or 4_name.wav"))};
}

LibraryValidation RampleSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                              const QString& folderPath) const
{
    const QString folderName = rules::lastPathComponent(folderPath);
    if (isKitFolderName(folderName))
        return checkKit(rootItems, folderName);
    // A folder not named like a kit is checked as a card, even when it has no kits; the result is
    // then "0 kits".
    return checkRampleCard(rootItems);
}

bool RampleSpec::matchesFolder(const QString& folderPath,
                               const QList<FileSystemItemPtr>& items) const
{
    if (isKitFolderName(rules::lastPathComponent(folderPath)))
        return true;
    for (const auto& item : items) {
        if (item->isFolder() && isKitFolderName(item->name()))
            return true;
    }
    return false;
}

QString RampleSpec::exportFilename(int position, const QString& name) const
{
    // Deals the voices out in turn, with positions starting at 1: position 4 gives (4 - 1) % 4 + 1
    // = 4 and position 5 gives 1. Widening first keeps the subtraction from overflowing int.
    const qint64 voice = (qint64(position) - 1) % voices + 1;
    return QString::number(voice) + u'_' + rules::spacesToUnderscores(name)
           + QStringLiteral(".wav");
}
