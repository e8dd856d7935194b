/*
 * Declares the Digitakt rules, a single instance that adds a library sample limit to the base
 * class.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class DigitaktSpec final : public CollectionSpec {
public:
    static const DigitaktSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;

private:
    DigitaktSpec();
};
