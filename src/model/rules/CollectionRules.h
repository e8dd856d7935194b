#pragma once

#include "model/library/FileSystemItem.h"
#include "model/rules/ConversionTarget.h"
#include "model/validation/LibraryValidation.h"
#include "model/validation/SampleChecks.h"
#include "model/validation/ValidationIssue.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What one collection type requires of its samples, names and folder layout. Each rules type
// (XxxSpec, in XxxRules.h) is a stateless subclass with a single instance; callers hold it as
// `const CollectionSpec&`. A module states its constants once, as data; the questions every
// module answers alike are answered here from them, and a subclass adds only its own layout
// and naming rules.
// The value-only operations may be called from any thread; validateLibrary and matchesFolder
// read folder-tree items and run on the main thread.
class CollectionSpec {
public:
    // What a sample is converted to where the module's own values leave it open.
    struct ConversionDefaults {
        double sampleRate = 48000;
        int bitDepth = 16;
        int channels = 2;
        std::optional<double> maxDuration = {};
        bool isFloat = false;
    };

    // Every member has its own default, so a module names only the values it has.
    struct Constants {
        QString displayName = {};
        // "mfg-…" names one of the application's own images; anything else is a symbol name.
        QString iconName = {};
        QString colorName = {};
        QString manufacturer = {};
        // Rate, depth, channels and length (absent: anything goes) and the allowed extensions.
        SampleChecks::Constants sample = {};
        // Some modules state values they do not check: their samples are judged by extension.
        bool checksFormatOnly = false;
        ConversionDefaults conversion = {};
    };

    virtual ~CollectionSpec() = default;

    const Constants& constants() const { return constants_; }
    QString displayName() const { return constants_.displayName; }
    QString iconName() const { return constants_.iconName; }
    QString colorName() const { return constants_.colorName; }
    QString manufacturer() const { return constants_.manufacturer; }
    std::optional<double> sampleRate() const { return constants_.sample.sampleRate; }
    std::optional<int> bitDepth() const { return constants_.sample.bitDepth; }
    std::optional<int> channels() const { return constants_.sample.channels; }
    std::optional<double> maxDuration() const { return constants_.sample.maxDuration; }
    // Allowed extensions, lower case, without the dot.
    QSet<QString> formats() const { return constants_.sample.formats; }
    // The format copies and exports into this collection are converted to.
    ConversionTarget conversionTarget() const;

    // The extension arrives as found on disk; it is lower-cased before comparing.
    virtual QList<ValidationIssue> validateSample(int bitDepth, int channels,
                                                  const QString& extension, double sampleRate,
                                                  double duration) const;
    // relativePath: the file's path below the collection's root, without a leading "/".
    // A type that overrides this also overrides readsFileNames.
    virtual QList<ValidationIssue> validateFilename(const QString& filename,
                                                    const QString& relativePath) const;
    // False: validateFilename finds nothing whatever the name, so a library's samples are
    // judged without building their names.
    virtual bool readsFileNames() const { return false; }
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
    explicit CollectionSpec(Constants constants) : constants_(std::move(constants)) {}
    CollectionSpec(const CollectionSpec&) = delete;
    CollectionSpec& operator=(const CollectionSpec&) = delete;

private:
    Constants constants_;
};
