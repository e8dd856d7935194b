/*
 * Declares the Erica Sample Drum rules, which replace the base class's sample check with their own
 * and add a library check based on total file size.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class EricaSampleDrumSpec final : public CollectionSpec {
public:
    static const EricaSampleDrumSpec& instance();

    QList<ValidationIssue> validateSample(int bitDepth, int channels, const QString& extension,
                                          double sampleRate, double duration) const override;
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;

private:
    EricaSampleDrumSpec();
};
