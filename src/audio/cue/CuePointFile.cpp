/*
 * Reads and writes the markers of WAV files on disk, leaving the byte layout to WavCueChunks.
 * Writing has two paths: writeCuePoints builds a whole new image in memory and replaces the file
 * with it, while appendCuePoints adds chunks to the end of an open file and falls back to the
 * first path when the layout does not allow that. Both read the result back before they report
 * success.
 */
#include "audio/cue/CuePointFile.h"

#include "audio/cue/WavCueChunks.h"
#include "platform/RegularFile.h"
#include "platform/PendingFile.h"

#include <QFile>
#include <QtEndian>

QList<CuePoint> readCuePoints(const QString& path, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames)
{
    const RegularFile opened = RegularFile::open(path);
    if (!opened.isOpen())
        return {};
    return readCuePoints(opened, sampleRate, totalFrames);
}

QList<CuePoint> readCuePoints(const RegularFile& file, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames)
{
    QFile device;
    // The device only borrows the descriptor: DontCloseHandle leaves it open for the RegularFile
    // that owns it when device goes out of scope.
    if (!device.open(file.fd(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return {};
    return WavCueChunks::readCuePoints(device, sampleRate, totalFrames);
}

std::optional<CuePointError> writeCuePoints(const QList<CuePoint>& points, const QString& path)
{
    RegularFile file = RegularFile::open(path);
    if (!file.isOpen())
        return CuePointError::readFailed(file.error());
    // Refused before reading anything that could not be a 32-bit RIFF file, so a huge file is
    // never loaded to memory only to be rejected.
    if (file.size() > WavCueChunks::maxImageSize)
        return CuePointError::fileTooLarge();
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return CuePointError::readFailed(file.error());

    auto built = WavCueChunks::buildImage(*bytes, points);
    if (auto* error = std::get_if<CuePointError>(&built))
        return *error;
    const QByteArray& image = std::get<QByteArray>(built);
    // Lists the format cannot hold as given (duplicate identifiers, labels with zero bytes)
    // are refused here, before the file is touched.
    if (!WavCueChunks::holdsExactly(image, points))
        return CuePointError::verificationFailed();

    if (const auto failed = PendingFile::replaceContents(path, image, PendingFile::Commit{}))
        return CuePointError::writeFailed(failed->text());

    // Compared byte for byte, which is possible because the whole image is still in memory.
    const std::optional<QByteArray> written = RegularFile::read(path, nullptr, WavCueChunks::maxImageSize);
    if (!written || *written != image)
        return CuePointError::verificationFailed();
    return std::nullopt;
}

std::optional<CuePointError> appendCuePoints(const QList<CuePoint>& points, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return CuePointError::readFailed(file.errorString());
    const std::optional<qint64> end = WavCueChunks::appendPosition(file);
    if (!end) {
        // Closed first, since writeCuePoints opens the path anew and puts another file in its
        // place.
        file.close();
        return writeCuePoints(points, path);
    }
    // One zero byte when the last chunk lacks its pad byte, otherwise nothing.
    QByteArray tail(*end - file.size(), '\0');
    tail += WavCueChunks::buildCueChunk(points);
    tail += WavCueChunks::buildLabelListChunk(points);
    const qint64 length = file.size() + tail.size();
    if (length > WavCueChunks::maxImageSize)
        return CuePointError::fileTooLarge();
    const quint32 riffSize = qToLittleEndian(quint32(length - 8));
    // The size field is written last, and only once the whole tail went in.
    if (!file.seek(file.size()) || file.write(tail) != tail.size() || !file.seek(4)
        || file.write(reinterpret_cast<const char*>(&riffSize), 4) != 4 || !file.flush())
        return CuePointError::writeFailed(file.errorString());
    // A list the format cannot hold exactly is found only here, after the bytes are written.
    if (WavCueChunks::readCuePoints(file, std::nullopt, std::nullopt) != WavCueChunks::asWritten(points))
        return CuePointError::verificationFailed();
    return std::nullopt;
}
