#include "views/common/drops/ItemProvider.h"

#include "model/library/FolderTransferable.h"
#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/TemporaryCopies.h"

#include <algorithm>

#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

bool DragTypes::conforms(const QString& type, const QString& wanted)
{
    return type == wanted || (wanted == json && type == folderTransferType());
}

bool ItemProvider::hasItemConformingTo(const QString& type) const
{
    const QStringList types = registeredTypeIdentifiers();
    return std::any_of(types.cbegin(), types.cend(), [&](const QString& each) { return DragTypes::conforms(each, type); });
}

QString mimeFormatOf(const QString& type)
{
    if (type == DragTypes::fileURL)
        return QStringLiteral("text/uri-list");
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
    std::optional<QUrl> url;
    QList<std::pair<QString, QByteArray>> data; // type identifier, bytes; in the order offered

    QStringList registeredTypeIdentifiers() const override
    {
        QStringList types;
        if (url)
            types << DragTypes::fileURL;
        for (const auto& [type, bytes] : data)
            types << type;
        return types;
    }

    std::optional<QUrl> droppedFileURL() const override { return url; }

    void loadDataRepresentation(const QString& type, DataCompletion completion) override
    {
        std::optional<QByteArray> bytes = dataConformingTo(type);
        if (!bytes && url && type == DragTypes::fileURL)
            bytes = url->toEncoded();
        BackgroundPools::fileWork().start([completion = std::move(completion), bytes] { completion(bytes, std::nullopt); });
    }

    void loadItem(const QString& type, ItemCompletion completion) override
    {
        QVariant item;
        if (url && type == DragTypes::fileURL)
            item = *url;
        else if (const std::optional<QByteArray> bytes = dataConformingTo(type))
            item = *bytes;
        BackgroundPools::fileWork().start([completion = std::move(completion), item] { completion(item, std::nullopt); });
    }

    void loadFileRepresentation(const QString& type, FileCompletion completion) override
    {
        const std::optional<QUrl> fileURL = url;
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

} // namespace

QList<ItemProviderPtr> providersFromMimeData(const QMimeData& mimeData)
{
    QList<ItemProviderPtr> providers;
    for (const QUrl& url : mimeData.urls()) {
        auto provider = std::make_shared<MimeDataItemProvider>();
        provider->url = url;
        providers << provider;
    }

    QList<std::pair<QString, QByteArray>> data;
    const QStringList formats = mimeData.formats();
    const auto take = [&](const QString& type, const QStringList& candidates) {
        for (const QString& format : candidates) {
            if (formats.contains(format)) {
                data.append({type, mimeData.data(format)});
                return;
            }
        }
    };
    take(folderTransferType(), {folderTransferType()});
    take(DragTypes::json, {DragTypes::json, QStringLiteral("application/json")});
    take(DragTypes::plainText, {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")});
    for (const QString& format : formats)
        if (format.startsWith(QLatin1String("audio/")))
            data.append({format, mimeData.data(format)});
    if (data.isEmpty())
        return providers;

    if (providers.isEmpty())
        providers << std::make_shared<MimeDataItemProvider>();
    static_cast<MimeDataItemProvider&>(*providers.first()).data = data;
    return providers;
}
