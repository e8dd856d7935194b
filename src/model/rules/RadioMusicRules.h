/*
 * Rule set for Radio Music folders: it validates and recognises them and names exported files,
 * through one shared instance that the private constructor makes the only way in.
 */
#pragma once

#include "model/rules/CollectionRules.h"

class RadioMusicSpec final : public CollectionSpec {
public:
    static const RadioMusicSpec& instance();

    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                      const QString& folderPath) const override;
    bool matchesFolder(const QString& folderPath,
                       const QList<FileSystemItemPtr>& items) const override;
    QString exportFilename(int position, const QString& name) const override;

private:
    RadioMusicSpec();
};
