#pragma once

#include "model/cue/CuePoint.h"
#include "model/library/LibraryChanges.h"
#include "model/library/SampleMetadata.h"
#include "model/library/SampleStatus.h"
#include "model/pitch/PitchAnalysis.h"
#include "model/validation/SampleValidation.h"

#include "platform/CompactOptional.h"
#include "platform/InternedText.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class Sample;
class TreeChangeSink;
using SamplePtr = std::shared_ptr<Sample>;

// One audio file of a library: a plain record, tens of thousands to a library. A worker may
// make it; once handed over, the main thread alone uses it. Identity is the id, fixed at
// creation.
class Sample {
public:
    // The way to make one: shared.
    static SamplePtr create(const QString& url, const std::optional<QString>& libraryURL = std::nullopt);
    // The `fileExtension` a sample made for that path has.
    static QString fileExtensionOf(const QString& path);
    // The extensions (lower case) of the files a library is made of: what a folder walk lists
    // as samples and a drop imports.
    static const QSet<QString>& audioExtensions();
    // Those of them the decoders read: all but raw PCM, which has no header to read.
    static const QSet<QString>& decodableExtensions();
    // For a caller that has just read the file's size (a folder walk): the file is not asked again.
    static SamplePtr create(const QString& url, const std::optional<QString>& libraryURL, qint64 knownFileSize);
    // The same with the extension too, as fileExtensionOf(url) gives it, from a walk that matched
    // it while the name was at hand: the path is not read again for it.
    static SamplePtr create(const QString& url, const std::optional<QString>& libraryURL, qint64 knownFileSize,
                            const QString& knownExtension);

    Sample(const QString& url, const std::optional<QString>& libraryURL,
           std::optional<qint64> knownFileSize = std::nullopt, const QString* knownExtension = nullptr);
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // Where its setters record their changes: the change log of the library whose tree holds it,
    // joined with its node, and that library's path log. A sample in no library records nowhere.
    void joinLibrary(const std::shared_ptr<TreeChangeSink>& sink);
    const TreeChangeSink* changeSink() const { return changeSink_.get(); }

    QUuid id() const;
    // A number no other sample of the process has, taken from a counter (a thread takes a block
    // of its values at a time): a library's samples, made by one walk, hold numbers close
    // together, each thread's in the order it made them.
    quint64 serial() const { return idBits_; }
    void fetchSerialAhead() const { __builtin_prefetch(&idBits_); }
    const QString& name() const { return name_; }
    const QString& fileExtension() const { return *fileExtension_; }

    const QString& url() const { return url_; }
    // Recorded in its library's SamplePathLog, hashes before and after, for the index by path.
    void setUrl(const QString& url);
    // The path's hash, taken whenever the path is set (a folder walk sets it on its worker): an
    // index of a library's samples by path is then made without reading a hundred thousand paths.
    quint32 urlHash() const { return urlHash_; }
    // Asks memory for the hash, and the library it reports to, ahead of reading them.
    void fetchUrlHashAhead() const
    {
        __builtin_prefetch(&urlHash_);
        __builtin_prefetch(&changeSink_);
    }
    static quint32 urlHashOf(QStringView url);
    std::optional<QString> libraryURL() const;
    void setLibraryURL(const std::optional<QString>& libraryURL);
    std::optional<double> sampleRate() const { return sampleRate_; }
    void setSampleRate(std::optional<double> sampleRate);
    std::optional<int> bitDepth() const { return bitDepth_; }
    void setBitDepth(std::optional<int> bitDepth);
    std::optional<int> channelCount() const { return channelCount_; }
    void setChannelCount(std::optional<int> channelCount);
    std::optional<double> duration() const { return duration_; }
    void setDuration(std::optional<double> duration);
    std::optional<qint64> fileSize() const { return fileSize_; }
    void setFileSize(std::optional<qint64> fileSize);
    const std::optional<SampleValidation>& validation() const { return validation_; }
    void setValidation(const std::optional<SampleValidation>& validation)
    {
        setValidation(std::optional<SampleValidation>(validation));
    }
    void setValidation(std::optional<SampleValidation>&& validation);
    bool isAnalyzed() const { return isAnalyzed_; }
    void setIsAnalyzed(bool isAnalyzed);
    bool isIgnored() const { return isIgnored_; }
    void setIsIgnored(bool isIgnored);
    const QList<CuePoint>& cuePoints() const;
    void setCuePoints(const QList<CuePoint>& cuePoints);
    std::optional<float> startAmplitude() const { return startAmplitude_; }
    void setStartAmplitude(std::optional<float> amplitude);
    std::optional<float> endAmplitude() const { return endAmplitude_; }
    void setEndAmplitude(std::optional<float> amplitude);
    std::optional<PitchAnalysis> pitchAnalysis() const;
    void setPitchAnalysis(const std::optional<PitchAnalysis>& pitchAnalysis);
    const std::optional<SampleMetadata>& metadata() const;
    void setMetadata(const std::optional<SampleMetadata>& metadata);
    qint64 contentVersion() const { return contentVersion_; }
    void setContentVersion(qint64 contentVersion);

    // Kept with the validation: filters read it for every sample of a library.
    SampleStatus status() const { return status_; }
    // Asks memory for what a status count reads (ignored, analysed, status), ahead of reading it.
    void fetchStatusAhead() const
    {
        __builtin_prefetch(&isAnalyzed_);
        __builtin_prefetch(&status_);
    }
    // Name of the symbol image that shows status().
    QString statusIcon() const;
    // "5.25", "1:15.50"; "--:--" before the duration is known.
    QString formattedDuration() const;
    // "48kHz / 16-bit / Stereo", leaving out what is unknown.
    QString formatDescription() const;

    bool operator==(const Sample& other) const { return idBits_ == other.idBits_; }

private:
    static quint64 nextIdBits();
    void tell(LibraryChanges::Fields fields);

    // Ordered and packed to keep the record small: a library holds tens of thousands.
    // The id's last 64 bits, before the process's own are folded in: the rest is the same for
    // every sample of the process.
    const quint64 idBits_ = nextIdBits();
    QString url_;
    quint32 urlHash_;
    // Beside the hash: an index by path reads both of every sample.
    std::shared_ptr<TreeChangeSink> changeSink_;
    const QString name_;
    // A library has a handful of extensions.
    const InternedText fileExtension_;
    // Every sample of a library names the same folder.
    InternedText libraryURL_;
    CompactOptional<double> sampleRate_;
    CompactOptional<double> duration_;
    CompactOptional<qint64> fileSize_;
    CompactOptional<int> bitDepth_;
    CompactOptional<int> channelCount_;
    CompactOptional<float> startAmplitude_;
    CompactOptional<float> endAmplitude_;
    // Bumped once an edit: 32 bits outlast any user's edits of one file.
    qint32 contentVersion_ = 0;
    bool isAnalyzed_ = false;
    bool isIgnored_ = false;
    SampleStatus status_ = SampleStatus::notAnalyzed;
    // Whether pitch_ holds a measurement; here rather than in an optional, where it would take
    // a word of its own.
    bool hasPitch_ = false;
    std::optional<SampleValidation> validation_;
    // Held apart, as the metadata: few samples carry cue points.
    std::unique_ptr<const QList<CuePoint>> cuePoints_;
    PitchAnalysis pitch_;
    // Held apart: most samples carry none, and a sample library holds tens of thousands.
    std::unique_ptr<const std::optional<SampleMetadata>> metadata_;
};

inline size_t qHash(const Sample& sample, size_t seed = 0)
{
    return qHash(sample.id(), seed);
}

// Both absent, or both present with the same id.
bool sameSample(const SamplePtr& a, const SamplePtr& b);
// The same sample, or records of one file: a rescan lists every file anew.
bool sameFile(const SamplePtr& a, const SamplePtr& b);
// Lists of samples compare element by element by id.
bool sameSamples(const QList<SamplePtr>& a, const QList<SamplePtr>& b);
