#include "model/cue/CuePointFile.h"

#include "model/cue/WavCueChunks.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Refuses before reading anything that could not be a 32-bit RIFF file, so a huge file is
// never loaded to memory only to be rejected.
std::optional<QByteArray> readWhole(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > WavCueChunks::maxImageSize) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QList<CuePoint> readCuePoints(const QString& path, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return WavCueChunks::readCuePoints(file, sampleRate, totalFrames);
}

std::optional<CuePointError> writeCuePoints(const QList<CuePoint>& points, const QString& path)
{
    QString readError;
    const std::optional<QByteArray> bytes = readWhole(path, &readError);
    if (!bytes) {
        if (readError.isEmpty())
            return CuePointError::fileTooLarge();
        return CuePointError::readFailed(readError);
    }

    auto built = WavCueChunks::buildImage(*bytes, points);
    if (auto* error = std::get_if<CuePointError>(&built))
        return *error;
    const QByteArray& image = std::get<QByteArray>(built);
    // Lists the format cannot hold as given (duplicate identifiers, labels with zero bytes)
    // are refused here, before the file is touched.
    if (!WavCueChunks::holdsExactly(image, points))
        return CuePointError::verificationFailed();

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return CuePointError::writeFailed(out.errorString());
    if (out.write(image) != image.size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return CuePointError::writeFailed(reason);
    }
    if (!out.commit())
        return CuePointError::writeFailed(out.errorString());

    const std::optional<QByteArray> written = readWhole(path, nullptr);
    if (!written || *written != image)
        return CuePointError::verificationFailed();
    return std::nullopt;
}
