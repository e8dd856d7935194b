/*
 * Checks cards, banks and the sample pool for the Squid Salmple, reads a bank's name from its
 * info.txt, and names exported files. The folder's own name picks the check: the card folder, a
 * bank, or the pool; failing that, a card folder among the items, then a plain count. Bank numbers
 * come from one parser shared by validation and recognition. The name file is read with a size
 * limit and must decode as UTF-8, or no name is returned.
 */
#include "model/rules/SquidSalmpleRules.h"

#include "model/library/FileSystemItem.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr qint64 maxBanks = 99;
constexpr qint64 maxSamplesPerBank = 8;
constexpr qint64 channelFolders = 8;
constexpr int exportNameLength = 20;
// The name is one short line; a card can hold anything under that name, so read no more.
constexpr qsizetype bankNameReadLimit = 4096;

const QString cardFolder = QStringLiteral("ALM022");
const QString poolFolder = QStringLiteral("Pool");

// The file name is compared in lower case, so "INFO.TXT" counts too, unlike the folder names,
// which must match exactly.
bool isBankNameFile(const FileSystemItemPtr& item)
{
    return !item->isFolder() && item->name().toLower() == QLatin1String("info.txt");
}

// The content of ALM022.
LibraryValidation checkBanks(const QList<FileSystemItemPtr>& items)
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::banksFolder();
    qint64 banks = 0;
    for (const auto& item : items) {
        if (!item->isFolder())
            continue;
        if (item->name() == poolFolder) {
            result.info.append(
                QStringLiteral("Pool: %1 samples")
                    .arg(rules::sampleCount(rules::childrenOrEmpty(item))));
            // The pool is neither a bank nor subject to the limit of 8; only its count is shown.
            continue;
        }
        const auto bank = SquidSalmpleSpec::bankNumber(item->name());
        if (!bank)
            continue;
        ++banks;
        // A bank with unknown children is still counted and its number still checked; just the
        // sample limit is skipped.
        if (rules::hasKnownChildren(item)) {
            const qint64 n = rules::sampleCount(*item->children());
            if (n > maxSamplesPerBank)
                result.issues.append(
                    LibraryIssue::tooManyFilesPerFolder(item->name(), n, maxSamplesPerBank));
        }
        // The number is checked apart from the count: a card with only "Bank 100" has one bank,
        // well within 99, and still gets this issue.
        if (*bank >= 100)
            result.issues.append(LibraryIssue::invalidProjectName(item->name()));
    }
    if (banks > maxBanks)
        result.issues.append(LibraryIssue::tooManyBanks(banks, maxBanks));
    // Put in front because the total is known only after the loop, when a Pool line may already be
    // in the list.
    result.info.prepend(QStringLiteral("%1/%2 banks").arg(banks).arg(maxBanks));
    result.isValid = rules::hasNoLimitIssue(result.issues);
    return result;
}

// One bank folder: channel folders "1" to "8", loose samples and the name file.
LibraryValidation checkBank(const QList<FileSystemItemPtr>& items)
{
    qint64 channels = 0;
    qint64 samples = 0;
    bool hasNameFile = false;
    for (const auto& item : items) {
        if (item->isFolder()) {
            const auto channel = rules::parseWholeDecimal(item->name());
            // Compared by value, so "1" and "01" are both channel 1 and count as two folders.
            // Other folders are ignored, and so are their samples.
            if (channel && *channel >= 1 && *channel <= channelFolders) {
                ++channels;
                samples += rules::sampleCount(rules::childrenOrEmpty(item));
            }
        } else if (isBankNameFile(item)) {
            hasNameFile = true;
        } else if (item->sample()) {
            ++samples;
        }
    }
    LibraryValidation result;
    result.structureType = LibraryStructureType::banksFolder();
    if (channels >= 1)
        result.info.append(
            QStringLiteral("%1/%2 channel folders").arg(channels).arg(channelFolders));
    result.info.append(QString::number(samples) + QStringLiteral(" samples"));
    if (hasNameFile)
        result.info.append(QStringLiteral("Has info.txt"));
    // A bank checked on its own has no issues to report; the limit of 8 samples is applied by the
    // card check.
    result.isValid = true;
    return result;
}

// Covers line feed to carriage return, next line, and the Unicode line and paragraph separators.
// All fit one UTF-16 unit, so the caller can test the text unit by unit.
bool isLineEnd(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Reads at most `limit` bytes of a regular file; links, pipes and devices are refused so
// that a crafted card can neither redirect nor block the read.
std::optional<QByteArray> readRegularFilePrefix(const QString& path, qsizetype limit,
                                                bool* truncated)
{
    // Asks for one byte more than the limit: getting it shows that the file goes on. A file of
    // exactly 4096 bytes is therefore not marked as cut.
    auto bytes = RegularFile::read(path, nullptr, qint64(limit) + 1, RegularFile::Links::refuse);
    if (!bytes)
        return std::nullopt;
    *truncated = bytes->size() > limit;
    // Removes the extra byte again, so the caller gets no more than the limit.
    bytes->truncate(std::min(bytes->size(), limit));
    return bytes;
}

// Drops a UTF-8 sequence cut off by the read limit, so the kept text still decodes.
void dropIncompleteTail(QByteArray& bytes)
{
    qsizetype start = bytes.size();
    int continuation = 0;
    // Steps back over at most three continuation bytes, the most a UTF-8 sequence can have, to
    // reach its lead byte.
    while (start > 0 && continuation < 3 && (uchar(bytes[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    // No lead byte was found, or there are no bytes. The content is left as it is for the decoder
    // to judge.
    if (start == 0)
        return;
    const uchar lead = uchar(bytes[start - 1]);
    // The lead byte tells how long the sequence should be. For E2 82, cut from E2 82 AC, it says 3
    // but only 2 bytes are there, so both go. A complete E2 82 AC has 3 of 3 and stays.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > continuation + 1)
        bytes.truncate(start - 1);
}

} // namespace

SquidSalmpleSpec::SquidSalmpleSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Squid Salmple"),
          .iconName = QStringLiteral("mfg-alm"),
          .colorName = QStringLiteral("orange"),
          .manufacturer = QStringLiteral("ALM Busy Circuits"),
          .sample = {.sampleRate = 44100.0,
                     .bitDepth = 16,
                     .channels = 1,
                     .maxDuration = 11.0,
                     .maxDurationIsHardLimit = true,
                     .formats = {QStringLiteral("wav")}},
          .conversion = {},
      })
{
}

const SquidSalmpleSpec& SquidSalmpleSpec::instance()
{
    static const SquidSalmpleSpec spec;
    return spec;
}

// Allows blanks and tabs around the number: "Bank 7", "Bank7" and "Bank 07 " all give 7. "Bank"
// alone and "Bank 7 Kick" give nothing, because the rest must be a number and nothing else.
std::optional<qint64> SquidSalmpleSpec::bankNumber(const QString& folderName)
{
    static const QString prefix = QStringLiteral("Bank");
    if (!folderName.startsWith(prefix))
        return std::nullopt;
    QStringView rest = QStringView(folderName).mid(prefix.size());
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!rest.isEmpty() && isBlank(rest.front()))
        rest = rest.mid(1);
    while (!rest.isEmpty() && isBlank(rest.back()))
        rest.chop(1);
    return rules::parseWholeDecimal(rest);
}

// Returns nothing when the file cannot be read or is not valid UTF-8. An empty file or a blank
// first line gives an empty name instead, so callers can tell the cases apart.
std::optional<QString> SquidSalmpleSpec::readBankName(const QString& folderPath)
{
    bool truncated = false;
    auto bytes = readRegularFilePrefix(folderPath + QStringLiteral("/info.txt"),
                                       bankNameReadLimit, &truncated);
    if (!bytes)
        return std::nullopt;
    // Done only after a cut. A file that itself ends in the middle of a character keeps its broken
    // tail and is refused by the error check.
    if (truncated)
        dropIncompleteTail(*bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has to be asked after this
    // line.
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    qsizetype end = 0;
    while (end < text.size() && !isLineEnd(text[end].unicode()))
        ++end;
    // Trims before counting, so leading blanks do not use up the 8 characters: "  Drum Loops"
    // gives "Drum Loo".
    return rules::leadingCharacters(text.left(end).trimmed(), 8);
}

LibraryValidation SquidSalmpleSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                    const QString& folderPath) const
{
    const QString folderName = rules::lastPathComponent(folderPath);
    if (folderName == cardFolder)
        return checkBanks(rootItems);
    if (bankNumber(folderName))
        return checkBank(rootItems);
    // Any folder called "Pool" is accepted here, whatever its parent; recognition below is
    // stricter.
    if (folderName == poolFolder)
        return rules::genericCount(rootItems, QStringLiteral(" pool samples"));
    for (const auto& item : rootItems) {
        // A card folder with unknown children is passed over, and the plain count at the end is
        // used.
        if (item->isFolder() && item->name() == cardFolder && item->children())
            return checkBanks(*item->children());
    }
    return rules::genericCount(rootItems, QStringLiteral(" samples"));
}

bool SquidSalmpleSpec::matchesFolder(const QString& folderPath,
                                     const QList<FileSystemItemPtr>& items) const
{
    const QString folderName = rules::lastPathComponent(folderPath);
    if (folderName == cardFolder || bankNumber(folderName))
        return true;
    if (folderName == poolFolder) {
        // "Pool" is a common folder name, so it matches only inside the card folder. Removing the
        // name and its slash gives the parent: "/card/ALM022/Pool" has 17 characters, less 4 and 1
        // leaves "/card/ALM022".
        const QString parent = folderPath.left(folderPath.size() - folderName.size() - 1);
        if (rules::lastPathComponent(parent) == cardFolder)
            return true;
    }
    for (const auto& item : items) {
        // A subfolder "Pool" is no sign of a card by itself, so only the card folder and banks are
        // looked for.
        if (item->isFolder() && (item->name() == cardFolder || bankNumber(item->name())))
            return true;
    }
    return false;
}

QString SquidSalmpleSpec::exportFilename(int position, const QString& name) const
{
    // Spreads files over channels 1 to 8 in turn, counting positions from 1: position 8 gives 8
    // and position 9 gives 1 again.
    const qint64 channel = (qint64(position) - 1) % channelFolders + 1;
    // The limit of 20 characters applies to the name alone; the channel prefix and ".wav" come on
    // top. Position 9 with "Deep Kick" gives "1_Deep_Kick.wav".
    return QString::number(channel) + u'_'
           + rules::leadingCharacters(rules::spacesToUnderscores(name), exportNameLength)
           + QStringLiteral(".wav");
}
