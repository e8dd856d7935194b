/*
 * Declares the rules shared by preset-based collections, which add only library validation to the
 * base class.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class CustomPresetSpec final : public CollectionSpec {
public:
    static const CustomPresetSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;

private:
    CustomPresetSpec();
};
