/*
 * Checks a card of reels, wav files at the root named mg1 to mg9 and mga to mgw. isReelName() is
 * the one test behind the file name check, the library check and folder recognition.
 * reelFilename() builds the names that exportFilename() gives out, so both must keep to the same
 * range of characters. Sample checks stay with the base class, and copies are converted to float.
 */
#include "model/rules/MorphageneRules.h"

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {

constexpr int maxReels = 32;

QChar reelCharacter(int reel)
{
    // Reels 1 to 9 become digits and 10 to 32 become letters: 10 gives "a" and 32 gives "a" plus
    // 22, which is "w". Callers must keep reel within 1 to 32.
    return reel <= 9 ? QChar(u'0' + reel) : QChar(u'a' + (reel - 10));
}

} // namespace

MorphageneSpec::MorphageneSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Morphagene"),
          .iconName = QStringLiteral("mfg-makenoise"),
          .colorName = QStringLiteral("purple"),
          .manufacturer = QStringLiteral("Make Noise"),
          // Only the bit count is compared: 32-bit integer and float files both pass.
          .sample = {.sampleRate = 48000.0,
                     .bitDepth = 32,
                     .channels = 2,
                     .maxDuration = 174.0,
                     .maxDurationIsHardLimit = true,
                     .formats = {QStringLiteral("wav")}},
          .conversion = {.isFloat = true},
      })
{
}

const MorphageneSpec& MorphageneSpec::instance()
{
    static const MorphageneSpec spec;
    return spec;
}

bool MorphageneSpec::isReelName(const QString& filename)
{
    // Lower-casing first lets MG1.WAV pass as a reel too.
    const QString lower = filename.toLower();
    // Seven characters are "mg", one reel character and ".wav". The length test rules out mg10.wav
    // and guarantees that index 2 below exists.
    if (lower.size() != 7 || !lower.startsWith(QLatin1String("mg"))
        || !lower.endsWith(QLatin1String(".wav")))
        return false;
    const char16_t c = lower[2].unicode();
    // Nine digits and 23 letters make the 32 reels; mg0.wav and mgx.wav fail.
    return (c >= u'1' && c <= u'9') || (c >= u'a' && c <= u'w');
}

QString MorphageneSpec::reelFilename(int reel)
{
    return QStringLiteral("mg") + reelCharacter(reel) + QStringLiteral(".wav");
}

QList<ValidationIssue> MorphageneSpec::validateFilename(const QString& filename,
                                                        const QString& relativePath) const
{
    // The name is judged before the place, so a misnamed file in a subfolder gets only the naming
    // issue.
    if (!isReelName(filename))
        return {ValidationIssue::invalidFilename(filename,
                                                 QStringLiteral("mg1.wav through mgw.wav"))};
    // At the root the relative path equals the bare name, while "takes/mg1.wav" does not and is
    // reported. An empty path counts as the root.
    if (relativePath.isEmpty() || relativePath == filename)
        return {};
    return {ValidationIssue::invalidFilename(filename,
                                             QStringLiteral("files must be at SD card root"))};
}

LibraryValidation MorphageneSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                  const QString& /*folderPath*/) const
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::reelsFolder();
    qint64 reels = 0;
    QStringList badNames;
    for (const auto& item : rootItems) {
        if (item->isFolder()) {
            // The folder's contents are not looked at, so reels inside it are not counted.
            result.issues.append(LibraryIssue::nestedTooDeep(item->name()));
            continue;
        }
        const auto sample = item->sample();
        if (!sample)
            continue;
        const QString filename = rules::lastPathComponent(sample->url());
        // Only files with the wav extension are listed as badly named; samples of other types are
        // passed over here.
        if (isReelName(filename))
            ++reels;
        else if (sample->fileExtension() == QLatin1String("wav"))
            badNames.append(filename);
    }
    // There are just 32 reel names when case is ignored, so going over takes names that differ
    // only in case, such as mg1.wav beside MG1.wav.
    if (reels > maxReels)
        result.issues.append(LibraryIssue::tooManyReels(reels, maxReels));
    const QString expected = QStringLiteral("mg[1-9,a-w].wav");
    // At most three names are listed one by one: with five bad names, three get their own issue
    // and a final one says "2 more invalid names".
    for (qsizetype i = 0; i < badNames.size() && i < 3; ++i)
        result.issues.append(LibraryIssue::invalidReelName(badNames[i], expected));
    if (badNames.size() > 3)
        result.issues.append(LibraryIssue::invalidReelName(
            QStringLiteral("..."),
            QString::number(badNames.size() - 3) + QStringLiteral(" more invalid names")));
    result.info.append(QStringLiteral("%1/%2 reels").arg(reels).arg(maxReels));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

bool MorphageneSpec::matchesFolder(const QString& /*folderPath*/,
                                   const QList<FileSystemItemPtr>& items) const
{
    for (const auto& item : items) {
        if (item->isFolder())
            continue;
        // One reel at the root is enough; other files and folders beside it do not matter.
        if (const auto sample = item->sample();
            sample && isReelName(rules::lastPathComponent(sample->url())))
            return true;
    }
    return false;
}

QString MorphageneSpec::exportFilename(int position, const QString& name) const
{
    // Within the range the given name is dropped: position 12 becomes mgc.wav. From 33 on no reel
    // character is left, so the file keeps its own name.
    if (position >= 1 && position <= maxReels)
        return reelFilename(position);
    return name + QStringLiteral(".wav");
}
