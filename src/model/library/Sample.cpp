/*
 * Holds one audio file's path, analysis results, metadata and verdict, and reports changes to the
 * sink of the library it has joined. Setters that report store the value first and call tell
 * afterwards, so a listener reads the new state; while there is no sink, tell does nothing. A path
 * change also goes into the sink's path log, with the old and new hash. Ids come from one random
 * id per process combined with a counter value, which threads reserve in blocks.
 */
#include "model/library/Sample.h"

#include "model/library/TreeChangeSink.h"

#include "platform/Observable.h"
#include "platform/PathNames.h"
#include "platform/Printf.h"

#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <limits>

// Letter case is dropped either way: "KICK.WAV" gives the set's own "wav". An extension outside
// the set gets a lower-case string of its own.
QString Sample::fileExtensionOf(const QString& path)
{
    const QStringView extension = PathNames::extension(path);
    if (extension.isEmpty())
        return QString();
    // One shared string for each of a library's extensions rather than one per sample.
    for (const QString& known : audioExtensions())
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    return extension.toString().toLower();
}

const QSet<QString>& Sample::audioExtensions()
{
    // The union adds "raw" to the decodable extensions: such files count as audio but are not in
    // the decodable set.
    static const QSet<QString> extensions = decodableExtensions() + QSet<QString>{QStringLiteral("raw")};
    return extensions;
}

const QSet<QString>& Sample::decodableExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("wav"),  QStringLiteral("aif"), QStringLiteral("aiff"),
                                          QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("mp3"),
                                          QStringLiteral("m4a")};
    return extensions;
}

// Ids only need to differ within the run: one random id per process, with a counter folded into
// its last 64 bits below the variant bits. Asking the system's random source for every sample
// cost more than the rest of a restart's walk.
namespace {

const QUuid& idBase()
{
    static const QUuid base = QUuid::createUuid();
    return base;
}

} // namespace

// The first thread to ask gets 0 to 255, the next 256 to 511, and so on. Values are unique across
// threads but not in order of creation between them, and a thread that ends leaves the rest of its
// block unused.
quint64 Sample::nextIdBits()
{
    // Each thread takes the counter's values a block at a time: folder walks make samples on
    // several threads at once, which otherwise waited on each other for the counter's line.
    constexpr quint64 block = 256;
    static std::atomic<quint64> counter{0};
    thread_local quint64 next = 0;
    thread_local quint64 end = 0;
    // Both start at 0, so a thread's first call reserves a block too.
    if (next == end) {
        // Relaxed order is enough: the atomic addition alone keeps blocks apart, and no other data
        // is handed over through the counter.
        next = counter.fetch_add(block, std::memory_order_relaxed);
        end = next + block;
    }
    // Folded into the id only when it is asked for: a library's serials then keep the order
    // each thread made them in.
    return next++ & 0x3fffffffffffffffULL;
}

// XOR with one fixed base maps different counter values to different tails. The mask in nextIdBits
// leaves the top two bits zero, so the variant bits in data4[0] stay as createUuid set them.
QUuid Sample::id() const
{
    static const quint64 base = [] {
        quint64 tail = 0;
        // Reads the eight bytes with the first as the highest; the loop that writes them back must
        // use the same order.
        for (const uchar byte : idBase().data4)
            tail = (tail << 8) | byte;
        return tail;
    }();
    QUuid id = idBase();
    // Small values touch only the last bytes: 5 flips two bits of data4[7], and 256 flips the
    // lowest bit of data4[6].
    quint64 tail = base ^ idBits_;
    for (int i = 7; i >= 0; --i, tail >>= 8)
        id.data4[i] = uchar(tail & 0xff);
    return id;
}

SamplePtr Sample::create(const QString& url, const std::optional<QString>& libraryURL)
{
    return std::make_shared<Sample>(url, libraryURL);
}

SamplePtr Sample::create(const QString& url, const std::optional<QString>& libraryURL, qint64 knownFileSize)
{
    return std::make_shared<Sample>(url, libraryURL, knownFileSize);
}

SamplePtr Sample::create(const QString& url, const std::optional<QString>& libraryURL, qint64 knownFileSize,
                         const QString& knownExtension)
{
    // Checked only in builds with assertions; elsewhere the caller's extension is stored as given.
    Q_ASSERT(knownExtension == fileExtensionOf(url));
    return std::make_shared<Sample>(url, libraryURL, knownFileSize, &knownExtension);
}

// A known size spares the file system query below, which matters when a folder walk makes many
// samples. Without one, a file that does not exist leaves the size unset.
Sample::Sample(const QString& url, const std::optional<QString>& libraryURL, std::optional<qint64> knownFileSize,
               const QString* knownExtension)
    : url_(url), urlHash_(urlHashOf(url)), name_(PathNames::baseName(url).toString()),
      fileExtension_(knownExtension ? *knownExtension : fileExtensionOf(url))
{
    setLibraryURL(libraryURL);
    if (knownFileSize) {
        setFileSize(knownFileSize);
        return;
    }
    const QFileInfo info(url);
    if (info.exists())
        setFileSize(info.size());
}

// Nothing is recorded in the new sink's log here. A null sink is accepted and leaves the sample
// silent.
void Sample::joinLibrary(const std::shared_ptr<TreeChangeSink>& sink)
{
    if (changeSink_ == sink)
        return;
    // The library it leaves may still list it: its index must not wait for changes in its log.
    if (changeSink_)
        changeSink_->pathLog().recordLeaving(this, urlHash_);
    changeSink_ = sink;
}

void Sample::tell(LibraryChanges::Fields fields)
{
    if (changeSink_)
        changeSink_->sampleChanged(*this, fields);
}

void Sample::setUrl(const QString& url)
{
    // An unchanged path leaves no log record and tells nobody.
    if (url_ == url)
        return;
    // Hash and record before anyone hears of it: a listener may look the new path up.
    const quint32 oldHash = urlHash_;
    url_ = url;
    urlHash_ = urlHashOf(url_);
    if (changeSink_)
        changeSink_->pathLog().record(this, oldHash, urlHash_);
    tell(LibraryChanges::Field::location);
}

// Cut to 32 bits, so different paths can share a hash: a match still needs the paths compared.
quint32 Sample::urlHashOf(QStringView url)
{
    // A fixed seed: the hash is taken on any thread and compared in another run of the index.
    return quint32(qHash(url, 0));
}

std::optional<QString> Sample::libraryURL() const
{
    return libraryURL_.get();
}

// Unlike the setters below, this does not go through tell, so the sink does not hear of it from
// here.
void Sample::setLibraryURL(const std::optional<QString>& libraryURL)
{
    if (libraryURL_ == libraryURL)
        return;
    libraryURL_ = libraryURL;
}

void Sample::setSampleRate(std::optional<double> sampleRate)
{
    if (assignIfChanged(sampleRate_, sampleRate))
        tell(LibraryChanges::Field::analysis);
}

void Sample::setBitDepth(std::optional<int> bitDepth)
{
    if (assignIfChanged(bitDepth_, bitDepth))
        tell(LibraryChanges::Field::analysis);
}

void Sample::setChannelCount(std::optional<int> channelCount)
{
    if (assignIfChanged(channelCount_, channelCount))
        tell(LibraryChanges::Field::analysis);
}

void Sample::setDuration(std::optional<double> duration)
{
    if (assignIfChanged(duration_, duration))
        tell(LibraryChanges::Field::analysis);
}

void Sample::setFileSize(std::optional<qint64> fileSize)
{
    if (assignIfChanged(fileSize_, fileSize))
        tell(LibraryChanges::Field::analysis);
}

// Tells the sink on every call, even when the verdict is the same as before.
void Sample::setValidation(std::optional<SampleValidation>&& validation)
{
    validation_ = std::move(validation);
    // Derived from the stored verdict, since the argument has been moved from, and before tell, so
    // that listeners find verdict and status in step.
    status_ = sampleStatus(validation_);
    tell(LibraryChanges::Field::validation);
}

void Sample::setIsAnalyzed(bool isAnalyzed)
{
    if (assignIfChanged(isAnalyzed_, isAnalyzed))
        tell(LibraryChanges::Field::analysis);
}

void Sample::setIsIgnored(bool isIgnored)
{
    if (assignIfChanged(isIgnored_, isIgnored))
        tell(LibraryChanges::Field::ignored);
}

// No cue points are kept as a null pointer, read as one shared empty list. The reference is good
// only until setCuePoints replaces the list.
const QList<CuePoint>& Sample::cuePoints() const
{
    static const QList<CuePoint> none;
    return cuePoints_ ? *cuePoints_ : none;
}

void Sample::setCuePoints(const QList<CuePoint>& cuePoints)
{
    // Compares through the getter, so setting an empty list where none is held changes nothing.
    // Handing the sample its own list back also returns here, before that list could be destroyed.
    if (this->cuePoints() == cuePoints)
        return;
    cuePoints_ = cuePoints.isEmpty() ? nullptr : std::make_unique<const QList<CuePoint>>(cuePoints);
    tell(LibraryChanges::Field::analysis);
}

void Sample::setStartAmplitude(std::optional<float> amplitude)
{
    if (assignIfChanged(startAmplitude_, amplitude))
        tell(LibraryChanges::Field::analysis);
}

void Sample::setEndAmplitude(std::optional<float> amplitude)
{
    if (assignIfChanged(endAmplitude_, amplitude))
        tell(LibraryChanges::Field::analysis);
}

// Tells the sink without comparing. When absent, pitch_ is reset to a default value, so hasPitch_
// alone says whether it means anything.
void Sample::setPitchAnalysis(const std::optional<PitchAnalysis>& pitchAnalysis)
{
    hasPitch_ = pitchAnalysis.has_value();
    pitch_ = pitchAnalysis.value_or(PitchAnalysis{});
    tell(LibraryChanges::Field::analysis);
}

std::optional<PitchAnalysis> Sample::pitchAnalysis() const
{
    if (!hasPitch_)
        return std::nullopt;
    return pitch_;
}

const std::optional<SampleMetadata>& Sample::metadata() const
{
    static const std::optional<SampleMetadata> none;
    return metadata_ ? *metadata_ : none;
}

// As with cue points, absence is a null pointer; what is allocated here holds a value.
void Sample::setMetadata(const std::optional<SampleMetadata>& metadata)
{
    if (this->metadata() == metadata)
        return;
    metadata_ = metadata ? std::make_unique<const std::optional<SampleMetadata>>(metadata) : nullptr;
    tell(LibraryChanges::Field::metadata);
}

void Sample::setContentVersion(qint64 contentVersion)
{
    // The version is kept in 32 bits, so the caller must stay within this range; the cast below
    // does not check it.
    Q_ASSERT(contentVersion >= 0 && contentVersion <= std::numeric_limits<qint32>::max());
    if (assignIfChanged(contentVersion_, qint32(contentVersion)))
        tell(LibraryChanges::Field::analysis);
}

QString Sample::statusIcon() const
{
    switch (status()) {
    case SampleStatus::notAnalyzed:
        return QStringLiteral("questionmark.circle");
    case SampleStatus::valid:
        return QStringLiteral("checkmark.circle.fill");
    case SampleStatus::validWithWarnings:
        return QStringLiteral("info.circle.fill");
    case SampleStatus::needsConversion:
        return QStringLiteral("arrow.triangle.2.circlepath.circle");
    // Leaves the switch for the final return. With no default case, a compiler can warn when a new
    // status is not handled.
    case SampleStatus::invalid:
        break;
    }
    return QStringLiteral("xmark.circle.fill");
}

// Hundredths are cut off, not rounded, so 59.999 shows as "59.99" and does not spill into a
// minute. From 60 seconds on, minutes are split off: 75.5 gives "1:15.50". There is no hours part:
// 3675 gives "61:15.00".
QString Sample::formattedDuration() const
{
    // A length that is not finite or too large for whole seconds is shown as unknown.
    const std::optional<double> duration = duration_;
    // The bound lies just under the largest qint64; converting a larger or non-finite double would
    // be undefined.
    if (!duration || !std::isfinite(*duration) || std::fabs(*duration) >= 9.2e18)
        return QStringLiteral("--:--");
    const double whole = std::trunc(*duration);
    const auto seconds = static_cast<qint64>(whole);
    const auto hundredths = static_cast<int>(std::trunc((*duration - whole) * 100));
    if (seconds < 60)
        return cformat("%lld.%02d", static_cast<long long>(seconds), hundredths);
    return cformat("%lld:%02d.%02d", static_cast<long long>(seconds / 60), static_cast<int>(seconds % 60),
                   hundredths);
}

// Unknown parts are left out along with their separator, and nothing known gives an empty string.
// The rate is cut to whole kilohertz: 44100, 16 and 2 give "44kHz / 16-bit / Stereo".
QString Sample::formatDescription() const
{
    QStringList parts;
    const std::optional<double> sampleRate = sampleRate_;
    const std::optional<int> bitDepth = bitDepth_;
    const std::optional<int> channelCount = channelCount_;
    // The bound is a thousand times that of the duration, because the rate is divided by 1000
    // before the conversion.
    if (sampleRate && std::isfinite(*sampleRate) && std::fabs(*sampleRate) < 9.2e21)
        parts << QString::number(static_cast<qint64>(*sampleRate / 1000)) + QStringLiteral("kHz");
    if (bitDepth)
        parts << QString::number(*bitDepth) + QStringLiteral("-bit");
    if (channelCount) {
        if (*channelCount == 1)
            parts << QStringLiteral("Mono");
        else if (*channelCount == 2)
            parts << QStringLiteral("Stereo");
        else
            parts << QString::number(*channelCount) + QStringLiteral("ch");
    }
    return parts.join(QStringLiteral(" / "));
}

// Order counts: the same samples in another order are not the same list.
bool sameSamples(const QList<SamplePtr>& a, const QList<SamplePtr>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameSample(a[i], b[i]))
            return false;
    return true;
}

bool sameSample(const SamplePtr& a, const SamplePtr& b)
{
    // Pointer equality also makes two nulls the same; a null and a sample differ.
    return a == b || (a && b && a->id() == b->id());
}

// Looser than sameSample: two objects made separately for one path have different ids but match
// here. Paths are compared exactly, letter case included.
bool sameFile(const SamplePtr& a, const SamplePtr& b)
{
    return sameSample(a, b) || (a && b && a->url() == b->url());
}
