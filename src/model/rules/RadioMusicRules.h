#pragma once

#include "model/rules/CollectionRules.h"

#include <optional>

class RadioMusicSpec final : public CollectionSpec {
public:
    static const RadioMusicSpec& instance();

    QString displayName() const override;
    QString iconName() const override;
    QString colorName() const override;
    QString manufacturer() const override;
    std::optional<int> channels() const override;
    QSet<QString> formats() const override;

    QList<ValidationIssue> validateSample(int bitDepth, int channels, const QString& extension,
                                          double sampleRate, double duration) const override;
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;
    QString exportFilename(int position, const QString& name) const override;

private:
    RadioMusicSpec() = default;
};
