/*
 * Rule set for Morphagene folders, exposed through one shared instance: it checks file names and
 * folder contents, tells whether a folder belongs to this device, and names exported files. Reel
 * names run from "mg1.wav" to "mgw.wav".
 */
#pragma once

#include "model/rules/CollectionRules.h"

class MorphageneSpec final : public CollectionSpec {
public:
    static const MorphageneSpec& instance();

    QList<ValidationIssue> validateFilename(const QString& filename,
                                            const QString& relativePath) const override;
    bool readsFileNames() const override { return true; }
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;
    QString exportFilename(int position, const QString& name) const override;

    // Lower-cases the name first: "MG1.WAV" is a reel name.
    static bool isReelName(const QString& filename);
    // "mg1.wav" … "mgw.wav" for reels 1 to 32.
    static QString reelFilename(int reel);

private:
    // Private, so outside code has to go through instance() and cannot construct a spec of its
    // own.
    MorphageneSpec();
};
