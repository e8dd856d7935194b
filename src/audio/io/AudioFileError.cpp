/*
 * Turns each kind of audio file failure into a code plus a finished sentence for the user.
 * Messages about a path name the file through quotedName, and those with a technical reason append
 * it through withDetail. The two overloads that take a FileError build on the plain ones and then
 * attach the cause, so callers can still tell which system error lay behind the text.
 */
#include "audio/io/AudioFileError.h"

#include <QFileInfo>

namespace {
QString quotedName(const QString& path)
{
    // Only the last path component appears: "/music/a.wav" is shown as "a.wav" in quotes.
    return "\"" + QFileInfo(path).fileName() + "\"";
}

QString withDetail(const QString& text, const QString& detail)
{
    // An empty detail leaves the sentence without a trailing pair of empty brackets.
    return detail.isEmpty() ? text : text + " (" + detail + ")";
}
} // namespace

AudioFileError AudioFileError::fileNotFound(const QString& path)
{
    return {Code::fileNotFound, "The file " + quotedName(path) + " does not exist"};
}

AudioFileError AudioFileError::unsupportedFileType(const QString& path)
{
    return {Code::unsupportedFileType, "The file " + quotedName(path) + " is not a supported audio file type"};
}

AudioFileError AudioFileError::emptyFile(const QString& path)
{
    return {Code::emptyFile, "The file " + quotedName(path) + " is empty"};
}

AudioFileError AudioFileError::invalidFile(const QString& path, const QString& detail)
{
    return {Code::invalidFile, withDetail("The file " + quotedName(path) + " is not a readable audio file", detail)};
}

AudioFileError AudioFileError::readFailed(const QString& path, const QString& detail)
{
    return {Code::readFailed, withDetail("Could not read audio from " + quotedName(path), detail)};
}

AudioFileError AudioFileError::createFailed(const QString& path, const QString& detail)
{
    return {Code::createFailed, withDetail("Could not create the audio file " + quotedName(path), detail)};
}

AudioFileError AudioFileError::writeFailed(const QString& path, const QString& detail)
{
    return {Code::writeFailed, withDetail("Could not write audio to " + quotedName(path), detail)};
}

AudioFileError AudioFileError::createFailed(const QString& path, FileError cause, const QString& detail)
{
    // The detail passed on is a QString, which selects the plain overload; passing the cause
    // itself would make this function call itself.
    AudioFileError error = createFailed(path, detail.isEmpty() ? cause.text() : detail);
    error.systemError_ = cause;
    return error;
}

AudioFileError AudioFileError::writeFailed(const QString& path, FileError cause, const QString& detail)
{
    // A given detail replaces the system text in the message, but the cause is stored either way.
    AudioFileError error = writeFailed(path, detail.isEmpty() ? cause.text() : detail);
    error.systemError_ = cause;
    return error;
}

AudioFileError AudioFileError::invalidSettings(const QString& detail)
{
    return {Code::invalidSettings, "Unsupported audio file settings: " + detail};
}

AudioFileError AudioFileError::bufferMismatch(const QString& detail)
{
    return {Code::bufferMismatch, "The audio buffer does not fit: " + detail};
}
