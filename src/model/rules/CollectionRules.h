#pragma once

#include "model/library/FileSystemItem.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/ValidationIssue.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What one collection type requires of its samples, names and folder layout. Each rules type
// (XxxSpec, in XxxRules.h) is a stateless subclass with a single instance; callers hold it as
// `const CollectionSpec&`.
// The value-only operations may be called from any thread; validateLibrary and matchesFolder
// read folder-tree items and run on the main thread.
class CollectionSpec {
public:
    virtual ~CollectionSpec() = default;

    virtual QString displayName() const = 0;
    // "mfg-…" names one of the application's own images; anything else is a symbol name.
    virtual QString iconName() const = 0;
    virtual QString colorName() const = 0;
    virtual QString manufacturer() const = 0;

    // Absent: anything goes.
    virtual std::optional<double> sampleRate() const { return std::nullopt; }
    virtual std::optional<int> bitDepth() const { return std::nullopt; }
    virtual std::optional<int> channels() const { return std::nullopt; }
    virtual std::optional<double> maxDuration() const { return std::nullopt; }
    // Allowed extensions, lower case, without the dot.
    virtual QSet<QString> formats() const = 0;

    // The extension arrives as found on disk; implementations lower-case it before comparing.
    virtual QList<ValidationIssue> validateSample(int bitDepth, int channels,
                                                  const QString& extension, double sampleRate,
                                                  double duration) const = 0;
    // relativePath: the file's path below the collection's root, without a leading "/".
    virtual QList<ValidationIssue> validateFilename(const QString& filename,
                                                    const QString& relativePath) const;
    virtual LibraryValidation validateLibrary(const QList<FileSystemItemPtr>& rootItems,
                                              const QString& folderPath) const = 0;
    virtual bool matchesFolder(const QString& /*folderPath*/,
                               const QList<FileSystemItemPtr>& /*items*/) const
    {
        return false;
    }
    // position counts from 1; name is the file name without its extension.
    virtual QString exportFilename(int /*position*/, const QString& name) const
    {
        return name + QStringLiteral(".wav");
    }

protected:
    CollectionSpec() = default;
    CollectionSpec(const CollectionSpec&) = delete;
    CollectionSpec& operator=(const CollectionSpec&) = delete;
};
