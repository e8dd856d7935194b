// Feeds arbitrary bytes to the cue chunk reader and to the rewrite, and checks that a rewrite
// it accepts is a well-formed image that holds exactly the markers given.
#include "audio/cue/WavCueChunks.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<CuePoint> read = WavCueChunks::parseCuePoints(bytes, 44100.0, 1000u);

    // Write back what was read (labels and all), then a marker with id 0.
    QList<CuePoint> points = read;
    CuePoint extra;
    extra.sampleOffset = 7;
    extra.label = QStringLiteral("x");
    points.append(extra);

    auto built = WavCueChunks::buildImage(bytes, points);
    if (const auto* image = std::get_if<QByteArray>(&built)) {
        const auto* head = reinterpret_cast<const unsigned char*>(image->constData());
        const quint32 riffSize = head[4] | head[5] << 8 | head[6] << 16 | quint32(head[7]) << 24;
        if (!WavCueChunks::isRiffWave(*image) || image->size() % 2 != 0
            || riffSize != quint32(image->size() - 8))
            std::abort();
        // A mismatch is allowed only where the list itself cannot be stored as given.
        QSet<quint32> ids;
        bool storable = true;
        for (qsizetype k = 0; k < points.size(); ++k) {
            const quint32 id = points[k].id ? points[k].id : quint32(k + 1);
            if (ids.contains(id) || (points[k].label && points[k].label->contains(QChar(0))))
                storable = false;
            ids.insert(id);
        }
        if (storable && !WavCueChunks::holdsExactly(*image, points))
            std::abort();
    }
    return 0;
}
