/*
 * Rule set for Octatrack folders: it validates and recognises them, with one shared instance and a
 * private constructor.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class OctatrackSpec final : public CollectionSpec {
public:
    static const OctatrackSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;

private:
    OctatrackSpec();
};
