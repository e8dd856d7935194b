/*
 * Declares the Blackbox rules, one shared instance that adds folder recognition and a library
 * summary to the sample checks of the base class.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class BlackboxSpec final : public CollectionSpec {
public:
    static const BlackboxSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;

private:
    BlackboxSpec();
};
