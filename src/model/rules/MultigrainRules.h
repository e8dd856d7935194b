/*
 * Rule set for Multigrain folders: it validates and recognises them, and is reached through one
 * shared instance because the constructor is private.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class MultigrainSpec final : public CollectionSpec {
public:
    static const MultigrainSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;

private:
    MultigrainSpec();
};
