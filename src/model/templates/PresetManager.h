#pragma once

#include "model/templates/CustomPreset.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The store's failures; description() is the text the user would see.
class PresetError {
public:
    enum class Kind {
        duplicateId,
        notFound,
        invalidFormat,
        // The id cannot name a file inside the presets folder.
        invalidId,
        // Encoding or file-system failure; detail holds the cause.
        storage,
    };

    static PresetError duplicateId(const QString& id) { return {Kind::duplicateId, id}; }
    static PresetError notFound(const QString& id) { return {Kind::notFound, id}; }
    static PresetError invalidFormat() { return {Kind::invalidFormat, {}}; }
    static PresetError invalidId(const QString& id) { return {Kind::invalidId, id}; }
    static PresetError storage(const QString& detail) { return {Kind::storage, detail}; }

    Kind kind() const { return kind_; }
    QString description() const;

    bool operator==(const PresetError&) const = default;

private:
    PresetError(Kind kind, QString value) : kind_(kind), value_(std::move(value)) {}

    Kind kind_;
    QString value_;
};

// The user's custom templates: one pretty-printed JSON file per template in presetsDirectory,
// named by the template's id. Main thread only; file work is synchronous and small. A file that
// does not decode is moved aside when loading finds it, and the user told (UserMessages).
class PresetManager : public QObject {
    Q_OBJECT
public:
    // Creates presetsDirectory (failure ignored) and loads what is there.
    explicit PresetManager(const QString& presetsDirectory, QObject* parent = nullptr);

    // "presets" inside the application's support folder; created and loaded on first use.
    static PresetManager& shared();

    const QList<CustomPreset>& customPresets() const { return customPresets_; }
    // Notifies only when the list differs from the stored one.
    void setCustomPresets(const QList<CustomPreset>& presets);

    QString presetsDirectory() const { return presetsDirectory_; }

    std::optional<CustomPreset> preset(const QString& id) const;
    bool exists(const QString& id) const;

    [[nodiscard]] std::optional<PresetError> addPreset(const CustomPreset& preset);
    [[nodiscard]] std::optional<PresetError> updatePreset(const CustomPreset& preset);
    [[nodiscard]] std::optional<PresetError> deletePreset(const QString& id);
    void loadPresets();
    // Writes the file only; the list is left alone.
    [[nodiscard]] std::optional<PresetError> savePreset(const CustomPreset& preset) const;

    // Ids become file names: empty, leading ".", "/", "\" and NUL are refused.
    static bool isSafeId(const QString& id);

signals:
    void customPresetsChanged();

private:
    int indexOf(const QString& id) const;
    static void sortByName(QList<CustomPreset>& presets);
    QString filePath(const QString& id) const;
    static void keepDamaged(const QFileInfo& file, const QString& error);

    QList<CustomPreset> customPresets_;
    QString presetsDirectory_;
};
