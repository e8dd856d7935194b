#pragma once

#include "model/library/SampleLibrary.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One file related to a sample: where it is, whether it was there when looked at, and in
// which library it lies.
struct RelationshipInfo {
    QUuid id;
    QString path;
    bool exists = false;
    std::optional<QString> libraryName;
    // Inside the library's folder, without a leading "/"; outside every library the parent
    // folder's name, "/" and the file name.
    QString relativePath;

    // The library is the first in the list whose folder holds the path: the folder itself or
    // anything below "folder/"; "/M/Drums" does not hold "/M/DrumsExtra/k.wav".
    static RelationshipInfo make(const QString& path, bool exists, const QList<SampleLibraryPtr>& libraries);
    // "Drums: /Kits/Snare.wav", or the relative path alone outside every library.
    QString locationText() const;
    QString fileName() const;
};
