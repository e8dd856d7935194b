#include "views/common/drops/ItemProvider.h"

#include "model/library/FolderTransferable.h"
#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/TemporaryCopies.h"

#include <algorithm>
#include <cctype>

#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace {
const QString uriListFormat = QStringLiteral("text/uri-list");
} // namespace

bool DragTypes::conforms(const QString& type, const QString& wanted)
{
    return type == wanted || (wanted == json && type == folderTransferType());
}

bool DragTypes::offered(const QStringList& types, const QString& wanted)
{
    return std::any_of(types.cbegin(), types.cend(), [&](const QString& each) { return conforms(each, wanted); });
}

bool ItemProvider::hasItemConformingTo(const QString& type) const
{
    return DragTypes::offered(registeredTypeIdentifiers(), type);
}

QString mimeFormatOf(const QString& type)
{
    if (type == DragTypes::fileURL)
        return uriListFormat;
    if (type == DragTypes::plainText)
        return QStringLiteral("text/plain");
    return type;
}

namespace {

// An item of a drop: a file URL, and data under type identifiers (audio data under its mime
// type). Its file representation of a URL is the local file itself; of audio data, a file
// named as its URL names it (else "Dropped Audio"), written for the completion and removed
// after it.
class MimeDataItemProvider : public ItemProvider {
public:
    // The URL, read from its line of the drop's URL list when first asked: a file manager's
    // drop lists tens of thousands, and parsing them all would hold the drop's event.
    struct URLLine {
        std::shared_ptr<const QByteArray> list;
        qsizetype from = 0;
        qsizetype length = 0;
    };
    std::optional<URLLine> line;
    QList<std::pair<QString, QByteArray>> data; // type identifier, bytes; in the order offered

    QStringList registeredTypeIdentifiers() const override
    {
        QStringList types;
        if (line)
            types << DragTypes::fileURL;
        for (const auto& [type, bytes] : data)
            types << type;
        return types;
    }

    std::optional<QUrl> droppedFileURL() const override
    {
        if (!line)
            return std::nullopt;
        return QUrl::fromEncoded(QByteArrayView(*line->list).sliced(line->from, line->length).toByteArray());
    }

    void loadDataRepresentation(const QString& type, DataCompletion completion) override
    {
        const std::optional<QUrl> url = droppedFileURL();
        std::optional<QByteArray> bytes = dataConformingTo(type);
        if (!bytes && url && type == DragTypes::fileURL)
            bytes = url->toEncoded();
        BackgroundPools::fileWork().start([completion = std::move(completion), bytes] { completion(bytes, std::nullopt); });
    }

    void loadItem(const QString& type, ItemCompletion completion) override
    {
        const std::optional<QUrl> url = droppedFileURL();
        QVariant item;
        if (url && type == DragTypes::fileURL)
            item = *url;
        else if (const std::optional<QByteArray> bytes = dataConformingTo(type))
            item = *bytes;
        BackgroundPools::fileWork().start([completion = std::move(completion), item] { completion(item, std::nullopt); });
    }

    void loadFileRepresentation(const QString& type, FileCompletion completion) override
    {
        const std::optional<QUrl> fileURL = droppedFileURL();
        const std::optional<QByteArray> bytes = type.startsWith(QLatin1String("audio/")) ? dataConformingTo(type) : std::nullopt;
        BackgroundPools::fileWork().start([completion = std::move(completion), type, fileURL, bytes] {
            if (type == DragTypes::fileURL && fileURL && fileURL->isLocalFile()) {
                completion(fileURL->toLocalFile(), std::nullopt);
                return;
            }
            if (!bytes) {
                completion(std::nullopt, QStringLiteral("No file representation of this type"));
                return;
            }
            // Named as the item's URL names it, when it does.
            QString name = fileURL ? QFileInfo(fileURL->path()).fileName() : QString();
            if (!FileOperations::isSafeName(name)) {
                const QString suffix = QMimeDatabase().mimeTypeForName(type).preferredSuffix();
                name = QStringLiteral("Dropped Audio") + (suffix.isEmpty() ? QString() : "." + suffix);
            }
            const std::variant<QString, FileError> written = TemporaryCopies::writeIn(name, *bytes);
            if (const FileError* failure = std::get_if<FileError>(&written)) {
                completion(std::nullopt, failure->text());
                return;
            }
            const QString path = std::get<QString>(written);
            TemporaryCopies held; // as long as the completion runs, like any delivered file
            held.add(path);
            completion(path, std::nullopt);
        });
    }

private:
    std::optional<QByteArray> dataConformingTo(const QString& type) const
    {
        for (const auto& [offered, bytes] : data)
            if (DragTypes::conforms(offered, type))
                return bytes;
        return std::nullopt;
    }
};

// The data an item carries besides its URL: each type identifier with the formats it is read
// from, and the audio formats, in the order taken.
QList<std::pair<QString, QString>> dataFormats(const QStringList& formats)
{
    static const QList<std::pair<QString, QStringList>> candidates{
        {folderTransferType(), {folderTransferType()}},
        {DragTypes::json, {DragTypes::json, QStringLiteral("application/json")}},
        {DragTypes::plainText, {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}},
    };
    QList<std::pair<QString, QString>> taken;
    for (const auto& [type, names] : candidates) {
        const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString& name) { return formats.contains(name); });
        if (found != names.cend())
            taken.append({type, *found});
    }
    for (const QString& format : formats)
        if (format.startsWith(QLatin1String("audio/")))
            taken.append({format, format});
    return taken;
}

} // namespace

QStringList offeredTypes(const QMimeData& mimeData)
{
    const QStringList formats = mimeData.formats();
    QStringList types;
    if (formats.contains(uriListFormat))
        types << DragTypes::fileURL;
    for (const auto& [type, format] : dataFormats(formats))
        types << type;
    return types;
}

QList<ItemProviderPtr> providersFromMimeData(const QMimeData& mimeData)
{
    QList<ItemProviderPtr> providers;
    const QStringList formats = mimeData.formats();
    if (formats.contains(uriListFormat)) {
        // Lines as QMimeData::urls() reads them: a trailing NUL dropped, each trimmed, blank ones
        // passed over.
        auto list = std::make_shared<QByteArray>(mimeData.data(uriListFormat));
        if (list->endsWith('\0'))
            list->chop(1);
        const QByteArrayView all(*list);
        for (qsizetype from = 0; from <= all.size();) {
            qsizetype end = all.indexOf('\n', from);
            if (end < 0)
                end = all.size();
            qsizetype first = from;
            qsizetype last = end;
            while (first < last && std::isspace(static_cast<unsigned char>(all[first])))
                ++first;
            while (last > first && std::isspace(static_cast<unsigned char>(all[last - 1])))
                --last;
            if (last > first) {
                auto provider = std::make_shared<MimeDataItemProvider>();
                provider->line = MimeDataItemProvider::URLLine{list, first, last - first};
                providers << provider;
            }
            from = end + 1;
        }
    }

    QList<std::pair<QString, QByteArray>> data;
    for (const auto& [type, format] : dataFormats(formats))
        data.append({type, mimeData.data(format)});
    if (data.isEmpty())
        return providers;

    if (providers.isEmpty())
        providers << std::make_shared<MimeDataItemProvider>();
    static_cast<MimeDataItemProvider&>(*providers.first()).data = data;
    return providers;
}
