#pragma once

#include "platform/FileError.h"

#include <QString>

#include <optional>

// Why an audio file could not be opened, read, created or written. description() is shown to
// the user or printed as is.
class AudioFileError {
public:
    enum class Code {
        none,
        fileNotFound,
        unsupportedFileType,
        emptyFile,
        invalidFile,
        readFailed,
        createFailed,
        writeFailed,
        invalidSettings,
        bufferMismatch,
    };

    AudioFileError() = default;
    AudioFileError(Code code, QString description) : code_(code), description_(std::move(description)) {}

    static AudioFileError fileNotFound(const QString& path);
    static AudioFileError unsupportedFileType(const QString& path);
    static AudioFileError emptyFile(const QString& path);
    static AudioFileError invalidFile(const QString& path, const QString& detail);
    static AudioFileError readFailed(const QString& path, const QString& detail);
    static AudioFileError createFailed(const QString& path, const QString& detail);
    static AudioFileError writeFailed(const QString& path, const QString& detail);
    // The same for a failed system call, which is kept; the detail is its text unless given.
    static AudioFileError createFailed(const QString& path, FileError cause, const QString& detail = {});
    static AudioFileError writeFailed(const QString& path, FileError cause, const QString& detail = {});
    static AudioFileError invalidSettings(const QString& detail);
    static AudioFileError bufferMismatch(const QString& detail);

    Code code() const { return code_; }
    const QString& description() const { return description_; }
    bool isError() const { return code_ != Code::none; }
    // The system call's error behind a failed create or write, when there was one.
    const std::optional<FileError>& systemError() const { return systemError_; }

private:
    Code code_ = Code::none;
    QString description_;
    std::optional<FileError> systemError_;
};

// Stores the error when the caller asked for it.
inline void setAudioFileError(AudioFileError* out, AudioFileError error)
{
    if (out)
        *out = std::move(error);
}
