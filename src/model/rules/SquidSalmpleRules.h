#pragma once

#include "model/rules/CollectionRules.h"

#include <optional>

class SquidSalmpleSpec final : public CollectionSpec {
public:
    static const SquidSalmpleSpec& instance();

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
    SquidSalmpleSpec();
};
