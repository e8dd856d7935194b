#pragma once

#include "model/rules/CollectionRules.h"

#include <optional>

class CustomPresetSpec final : public CollectionSpec {
public:
    static const CustomPresetSpec& instance();

    QString displayName() const override;
    QString iconName() const override;
    QString colorName() const override;
    QString manufacturer() const override;

    QSet<QString> formats() const override;

    QList<ValidationIssue> validateSample(int bitDepth, int channels, const QString& extension,
                                          double sampleRate, double duration) const override;
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;

private:
    CustomPresetSpec() = default;
};
