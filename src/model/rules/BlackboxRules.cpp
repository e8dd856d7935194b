/*
 * Accepts wav samples and describes a library by its top-level Presets and Samples folders. The
 * constructor hands the constants to the base class, which answers sample checks and conversion
 * from them, while the two overrides here read the root items. Recognising a folder is stricter
 * than validating one: matchesFolder() needs Presets plus further evidence, whereas
 * validateLibrary() accepts every layout and only reports what it found.
 */
#include "model/rules/BlackboxRules.h"

#include "model/library/FileSystemItem.h"
#include "model/rules/RuleHelpers.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

namespace {
const QString presetsFolder = QStringLiteral("Presets");
const QString samplesFolder = QStringLiteral("Samples");
}

BlackboxSpec::BlackboxSpec()
    : CollectionSpec({
          .displayName = QStringLiteral("Blackbox"),
          .iconName = QStringLiteral("mfg-1010music"),
          .colorName = QStringLiteral("orange"),
          .manufacturer = QStringLiteral("1010music"),
          .sample = {.formats = {QStringLiteral("wav")}},
          // Converted copies keep 24 bits.
          .conversion = {.bitDepth = 24},
      })
{
}

const BlackboxSpec& BlackboxSpec::instance()
{
    // Built on the first call; C++ guarantees that concurrent first calls build it only once.
    static const BlackboxSpec spec;
    return spec;
}

LibraryValidation BlackboxSpec::validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                                const QString& /*folderPath*/) const
{
    LibraryValidation result;
    result.structureType = LibraryStructureType::genericFolder();
    bool hasPresets = false;
    for (const auto& item : rootItems) {
        if (!item->isFolder())
            continue;
        if (item->name() == presetsFolder) {
            hasPresets = true;
        } else if (item->name() == samplesFolder) {
            result.info.append(QString::number(rules::sampleCount(rules::childrenOrEmpty(item)))
                               + QStringLiteral(" samples"));
            result.structureType = LibraryStructureType::sdCardRoot();
        }
    }
    // Info is still empty only when no Samples folder was met, so the count is taken from the root
    // items instead. This has to run before the Presets line is prepended, or the list would no
    // longer be empty.
    if (result.info.isEmpty())
        result.info.append(QString::number(rules::sampleCount(rootItems))
                           + QStringLiteral(" samples"));
    if (hasPresets)
        result.info.prepend(QStringLiteral("Has Presets folder"));
    result.isValid = true;
    return result;
}

bool BlackboxSpec::matchesFolder(
    const QString& /*folderPath*/, const QList<FileSystemItemPtr>& items) const
{
    bool hasPresets = false;
    bool hasSamples = false;
    bool hasPresetFile = false;
    for (const auto& item : items) {
        if (!item->isFolder())
            continue;
        if (item->name() == samplesFolder)
            hasSamples = true;
        if (item->name() != presetsFolder)
            continue;
        hasPresets = true;
        for (const auto& child : rules::childrenOrEmpty(item)) {
            if (!child->isFolder() && child->name().endsWith(QLatin1String(".xml")))
                hasPresetFile = true;
        }
    }
    // Presets with an .xml file directly inside passes, but Presets holding only wav files needs a
    // Samples folder beside it. The comparisons are case-sensitive, so "presets" or "KIT.XML" does
    // not count.
    return hasPresets && (hasSamples || hasPresetFile);
}
