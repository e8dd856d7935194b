#pragma once

#include "audio/convert/AudioConverter.h"
#include "audio/convert/ConversionQuality.h"
#include "model/library/Sample.h"
#include "model/rules/ConversionTarget.h"
#include "platform/FileError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

// How one sample reaches its destination: its bytes as they are, converted, or not at all
// (it would need a conversion that is switched off or cannot help). An import may also bring
// a whole folder, copied with everything in it.
enum class TransferMethod { copy, convert, refuse, copyFolder };

// Why writing one sample failed: the byte copy's system error, or the converter's failure.
using TransferFailure = std::variant<FileError, ConversionFailure>;

// What became of one sample.
struct TransferOutcome {
    enum class Kind {
        written,
        // Something is at the destination and stays: overwriting is off, or it is the source.
        alreadyThere,
        // A folder has the destination's name; it is never removed to make room.
        folderInTheWay,
        refused,
        failed,
    };
    Kind kind = Kind::written;
    QString destination;
    bool converted = false;
    std::optional<TransferFailure> failure; // with Kind::failed
};

// What a kind of transfer decides for itself; the pipeline does the rest. Called on the main
// thread; finish() may run after the owner is gone and must not touch it.
class TransferSteps {
public:
    virtual ~TransferSteps() = default;
    // Before each sample. False: the sample is not attempted, and the steps have recorded it.
    virtual bool begin(int index, int total, const SamplePtr& sample) = 0;
    virtual TransferMethod method(const Sample& sample) = 0;
    virtual QString destination(int index, const Sample& sample, TransferMethod method) = 0;
    virtual void finish(const SamplePtr& sample, const TransferOutcome& outcome) = 0;
    // How many samples may be begun and named before the first of them is finished. Above 1
    // they are copied as a group and finished together, in order: only for steps whose
    // begin() shows nothing and whose names do not depend on what earlier finishes recorded.
    virtual int groupSize() const { return 1; }
};

struct TransferSettings {
    ConversionTarget target;
    ConversionQuality quality = ConversionQuality::fast;
    bool truncateLongSamples = true;
    bool overwriteExisting = false;
    // Whether a file whose bytes are not WAV may be rewritten as WAV to go under a ".wav" name;
    // off, it is refused.
    bool convertIfNeeded = true;
};

// Copying into a collection and exporting to a card: each sample in turn is planned, named,
// checked against what is at its destination and then copied or converted, one file at a time
// off the main thread (in groups where the steps allow). A file is replaced only once its
// successor is complete. No file is written under a ".wav" name unless it holds WAV: a copy
// of other bytes becomes a conversion to WAV in the source's own format.
class SampleTransfer {
public:
    // The conversion quality the user chose in the settings.
    static ConversionQuality storedQuality();
    // Whether a file name says WAV: what is written under it must then be WAV.
    static bool namesWav(const QString& path);

    // Whether every sample was seen; false when the owner went away meanwhile.
    static QCoro::Task<bool> run(QList<SamplePtr> samples, TransferSettings settings,
                                 std::shared_ptr<AudioConverter> converter, TransferSteps& steps,
                                 QPointer<QObject> owner);

    // The synchronous core of one sample, once planned and named (any thread).
    static TransferOutcome transferOne(const QString& source, const QString& destination, TransferMethod method,
                                       const TransferSettings& settings, AudioConverter& converter);
};
