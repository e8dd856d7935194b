/*
 * Declares the Generic rules, which add library validation to the base class and a folder test
 * that accepts everything, even an empty folder.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class GenericSpec final : public CollectionSpec {
public:
    static const GenericSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;

private:
    GenericSpec();
};
