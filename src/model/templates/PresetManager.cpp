/*
 * Keeps the user's templates in a name-sorted list in memory, backed by one JSON file each in a
 * single folder. Construction creates the folder and loads it; later calls look templates up by
 * id. Adding and updating write the file first and touch the list only if that worked, then signal
 * the change. Files whose content cannot be used as a template are moved aside during loading and
 * the user is told.
 */
#include "model/templates/PresetManager.h"

#include "platform/AppPaths.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FailureReport.h"
#include "platform/FileOperations.h"
#include "platform/RegularFile.h"
#include "platform/UserMessages.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>

// For storage errors the value is already a complete message and is passed on unchanged; for the
// kinds that quote an ID it is that ID.
QString PresetError::description() const
{
    switch (kind_) {
    case Kind::duplicateId: return QStringLiteral("A preset with ID '%1' already exists").arg(value_);
    case Kind::notFound: return QStringLiteral("Preset '%1' not found").arg(value_);
    case Kind::invalidFormat: return QStringLiteral("Invalid preset file format");
    case Kind::invalidId: return QStringLiteral("Invalid preset ID '%1'").arg(value_);
    case Kind::storage: return value_;
    }
    return {};
}

namespace {

// Real templates take a few kilobytes.
constexpr qint64 kLargestTemplate = 4'000'000;

} // namespace

// The folder is created before loading, so a first start finds an empty folder. The list is filled
// before a caller can connect to the signal.
PresetManager::PresetManager(const QString& presetsDirectory, QObject* parent)
    : QObject(parent), presetsDirectory_(presetsDirectory)
{
    QDir().mkpath(presetsDirectory_);
    loadPresets();
}

// Created on first use and never deleted, so it stays usable while other static objects are being
// destroyed at exit.
PresetManager& PresetManager::shared()
{
    static PresetManager* instance =
        new PresetManager(AppPaths::appSupport() + QStringLiteral("/presets"));
    return *instance;
}

// Changes only the list in memory, not the files. The comparison includes order, so the same
// templates in another order count as a change.
void PresetManager::setCustomPresets(const QList<CustomPreset>& presets)
{
    if (customPresets_ == presets)
        return;
    customPresets_ = presets;
    emit customPresetsChanged();
}

std::optional<CustomPreset> PresetManager::preset(const QString& id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return customPresets_.at(index);
}

bool PresetManager::exists(const QString& id) const
{
    return indexOf(id) >= 0;
}

std::optional<PresetError> PresetManager::addPreset(const CustomPreset& preset)
{
    if (exists(preset.id))
        return PresetError::duplicateId(preset.id);
    // Writing comes before the list changes, so a failed save leaves the list as it was and sends
    // no signal.
    if (auto error = savePreset(preset))
        return error;
    customPresets_.append(preset);
    emit customPresetsChanged();
    sortByName(customPresets_);
    emit customPresetsChanged();
    return std::nullopt;
}

// The id is the key and cannot be changed here: a template with a new id is reported as not found.
std::optional<PresetError> PresetManager::updatePreset(const CustomPreset& preset)
{
    const int index = indexOf(preset.id);
    if (index < 0)
        return PresetError::notFound(preset.id);
    if (auto error = savePreset(preset))
        return error;
    // Not re-sorted: a renamed template keeps its place until the next load or addition.
    customPresets_[index] = preset;
    emit customPresetsChanged();
    return std::nullopt;
}

std::optional<PresetError> PresetManager::deletePreset(const QString& id)
{
    const int index = indexOf(id);
    if (index < 0)
        return PresetError::notFound(id);
    // A template loaded from a hand-edited file may carry an id that names no file of ours.
    if (isSafeId(id))
        QFile::remove(filePath(id));
    customPresets_.removeAt(index);
    emit customPresetsChanged();
    return std::nullopt;
}

// Replaces the whole list with what the folder holds. If the folder is missing or unreadable, the
// current list is kept.
void PresetManager::loadPresets()
{
    const QDir dir(presetsDirectory_);
    const QFileInfo dirInfo(presetsDirectory_);
    if (!dirInfo.isDir() || !dirInfo.isReadable())
        return;

    // Links are skipped so that nothing outside the folder is read.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    QList<CustomPreset> loaded;
    for (const QFileInfo& entry : entries) {
        // The comparison is case-sensitive, so "kit.JSON" is passed over without a report.
        if (entry.suffix() != QLatin1String("json"))
            continue;
        QString error;
        bool damaged = false;
        RegularFile file = RegularFile::open(entry.absoluteFilePath(), RegularFile::Links::refuse);
        std::optional<QByteArray> bytes;
        if (!file.isOpen()) {
            error = file.error();
        } else if (file.size() > kLargestTemplate) {
            // Read whole, it would hold up the start and take its size in memory.
            damaged = true;
            error = QStringLiteral("The file holds %1, more than a template can (at most %2)")
                        .arg(formatFileSize(file.size()), formatFileSize(kLargestTemplate));
        } else if (!(bytes = file.readAll(kLargestTemplate))) {
            // A failed read says nothing about the content, so the file is not marked as damaged
            // and stays where it is.
            error = file.error();
        } else if (auto preset = CustomPreset::fromJsonData(*bytes, &error)) {
            if (isSafeId(preset->id)) {
                loaded.append(std::move(*preset));
                continue;
            }
            // The content is a valid template, only its id cannot serve as a file name. It is
            // reported but not moved aside.
            error = PresetError::invalidId(preset->id).description();
        } else {
            damaged = true;
        }
        // Reached only by files that failed, since a loaded template continues the loop above. One
        // bad file does not stop the rest.
        reportFailure("Failed to load preset from ", entry.fileName() + QStringLiteral(": ") + error);
        if (damaged)
            keepDamaged(entry, error);
    }
    // Sorting comes first because setCustomPresets compares in order; an unsorted list would look
    // like a change even when nothing is different.
    sortByName(loaded);
    setCustomPresets(loaded);
}

void PresetManager::keepDamaged(const QFileInfo& file, const QString& error)
{
    // Out of the way of a new template that takes the same id, which would write over it.
    const FileOperations::KeptAside kept =
        FileOperations::keepDamaged(file.absoluteFilePath(), FileOperations::Keep::move);
    const QString where = kept.error ? QStringLiteral("It could not be moved aside (%1) and stays where it is.")
                                           .arg(kept.error->text())
                                     : QStringLiteral("The file is kept as:\n") + kept.path;
    UserMessages::shared().post(
        {QStringLiteral("The custom template in \u201c%1\u201d could not be read.").arg(file.fileName()),
         error + QStringLiteral(". ") + where});
}

std::optional<PresetError> PresetManager::savePreset(const CustomPreset& preset) const
{
    // The id becomes part of the path, so it is checked before any path is built from it.
    if (!isSafeId(preset.id))
        return PresetError::invalidId(preset.id);

    QString encodeError;
    const auto encoded = preset.toJson(&encodeError);
    if (!encoded)
        return PresetError::storage(encodeError);
    // Indented by two spaces and ended with a newline, which keeps the file readable in a text
    // editor.
    const QByteArray bytes = QByteArray::fromStdString(encoded->dump(2) + '\n');

    // The old file survives any failure, and a link at the target is replaced rather than
    // written through.
    if (const FileResult failed = FileOperations::writeFileReplacing(filePath(preset.id), bytes))
        return PresetError::storage(failed->text());
    return std::nullopt;
}

// "kit-1" passes; "", "..", ".kit" and "a/b" do not. The zero character is refused because system
// calls would end the path there.
bool PresetManager::isSafeId(const QString& id)
{
    return !id.isEmpty() && !id.startsWith(u'.') && !id.contains(u'/') && !id.contains(u'\\')
        && !id.contains(QChar(0));
}

// Compares ids exactly and returns the first match, which decides the outcome if two loaded files
// carry the same id.
int PresetManager::indexOf(const QString& id) const
{
    for (int i = 0; i < customPresets_.size(); ++i) {
        if (customPresets_.at(i).id == id)
            return i;
    }
    return -1;
}

// Numeric mode puts "Kit 2" before "Kit 10". Names that compare equal, such as "kit" and "Kit",
// keep their incoming order, which after a load is file name order.
void PresetManager::sortByName(QList<CustomPreset>& presets)
{
    // The C locale ignores numeric mode, so the locale is named explicitly.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(presets.begin(), presets.end(),
                     [&](const CustomPreset& a, const CustomPreset& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
}

// Joins the parts without checking the id; savePreset and deletePreset both call isSafeId first,
// and a new caller must do so too.
QString PresetManager::filePath(const QString& id) const
{
    return presetsDirectory_ + u'/' + id + QStringLiteral(".json");
}
