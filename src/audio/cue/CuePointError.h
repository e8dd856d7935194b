#pragma once

#include <QHashFunctions>
#include <QString>

#include <utility>

// Why writing cue points into a file failed. invalidWavFile is the one the user sees most; the
// others carry the file system's own description or explain a refusal that protects the file.
class CuePointError {
public:
    enum class Kind {
        invalidWavFile,
        fileTooLarge,
        readFailed,
        writeFailed,
        verificationFailed,
    };

    static CuePointError invalidWavFile() { return CuePointError(Kind::invalidWavFile); }
    static CuePointError fileTooLarge() { return CuePointError(Kind::fileTooLarge); }
    static CuePointError verificationFailed() { return CuePointError(Kind::verificationFailed); }
    static CuePointError readFailed(const QString& reason) { return CuePointError(Kind::readFailed, reason); }
    static CuePointError writeFailed(const QString& reason) { return CuePointError(Kind::writeFailed, reason); }

    Kind kind() const { return kind_; }
    QString description() const;

    bool operator==(const CuePointError&) const = default;

private:
    explicit CuePointError(Kind kind, QString reason = {}) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    QString reason_;
};

inline size_t qHash(const CuePointError& error, size_t seed = 0)
{
    return qHashMulti(seed, int(error.kind()), error.description());
}
