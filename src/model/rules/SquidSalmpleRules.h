#pragma once

#include "model/rules/CollectionRules.h"

#include <optional>

class SquidSalmpleSpec final : public CollectionSpec {
public:
    static const SquidSalmpleSpec& instance();

    QString displayName() const override;
    QString iconName() const override;
    QString colorName() const override;
    QString manufacturer() const override;
    std::optional<double> sampleRate() const override;
    std::optional<int> bitDepth() const override;
    std::optional<int> channels() const override;
    std::optional<double> maxDuration() const override;
    QSet<QString> formats() const override;

    QList<ValidationIssue> validateSample(int bitDepth, int channels, const QString& extension,
                                          double sampleRate, double duration) const override;
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;
    QString exportFilename(int position, const QString& name) const override;

    // "Bank" then a whole number, spaces and tabs around the number allowed.
    static std::optional<qint64> bankNumber(const QString& folderName);
    // First line of the folder's "info.txt", trimmed, at most 8 characters.
    static std::optional<QString> readBankName(const QString& folderPath);

private:
    SquidSalmpleSpec() = default;
};
