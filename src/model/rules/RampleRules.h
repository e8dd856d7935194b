#pragma once

#include "model/rules/CollectionRules.h"

#include <optional>

class RampleSpec final : public CollectionSpec {
public:
    static const RampleSpec& instance();

    QList<ValidationIssue> validateFilename(const QString& filename,
                                            const QString& relativePath) const override;
    bool readsFileNames() const override { return true; }
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;
    QString exportFilename(int position, const QString& name) const override;

    // A capital letter and a number from 0 to 99 ("A0", "Z99", "C+5").
    static bool isKitFolderName(const QString& name);
    // The leading digit 1 to 4 of the name without its extension.
    static std::optional<int> voiceNumber(const QString& filename);

private:
    RampleSpec();
};
