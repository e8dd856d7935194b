#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMimeData;

// The type identifiers that drops and drags speak.
namespace DragTypes {
inline const QString json = QStringLiteral("public.json");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString plainText = QStringLiteral("public.utf8-plain-text");
// Whether an item of `type` may be read as `wanted`: the same type, or the folder payload read
// as JSON (both drop targets look for the folder under either name).
bool conforms(const QString& type, const QString& wanted);
// Whether any of `types` may be read as `wanted`.
bool offered(const QStringList& types, const QString& wanted);
} // namespace DragTypes

// One dragged item: the types it can deliver and the three ways of delivering them. Each
// completion is called on a thread of the provider's choosing, normally once (a faulty
// provider may call it twice or never). Its types and dropped file URL may be asked on any
// thread.
class ItemProvider {
public:
    using DataCompletion = std::function<void(std::optional<QByteArray> data, std::optional<QString> error)>;
    // The item: a QString, a QUrl, a QByteArray, anything else, or invalid for none.
    using ItemCompletion = std::function<void(QVariant item, std::optional<QString> error)>;
    // The delivered file exists only until the completion returns.
    using FileCompletion = std::function<void(std::optional<QString> filePath, std::optional<QString> error)>;

    virtual ~ItemProvider() = default;
    virtual QStringList registeredTypeIdentifiers() const = 0;
    bool hasItemConformingTo(const QString& type) const;
    // The file URL the item carried when it was dropped, readable at once; none where only a
    // load can tell.
    virtual std::optional<QUrl> droppedFileURL() const { return std::nullopt; }

    virtual void loadDataRepresentation(const QString& type, DataCompletion completion) = 0;
    virtual void loadItem(const QString& type, ItemCompletion completion) = 0;
    virtual void loadFileRepresentation(const QString& type, FileCompletion completion) = 0;
};

using ItemProviderPtr = std::shared_ptr<ItemProvider>;

// The providers of a drop, made from a copy of its mime data taken while the drop event is
// delivered (Qt deletes the data when the event returns). One provider per URL, in order; the
// other formats (text, JSON, the folder payload, audio data) go with the first one, or make a
// provider of their own when no URL came. Loads complete on the thread pool.
QList<ItemProviderPtr> providersFromMimeData(const QMimeData& mimeData);

// The type identifiers the items of a drag offer, from its formats alone, as its providers
// would register them: whether a place takes a drag is asked at every move, and what another
// program's drag holds (tens of thousands of URLs) is handed over anew each time it is read.
QStringList offeredTypes(const QMimeData& mimeData);

// The mime format that carries a type identifier.
QString mimeFormatOf(const QString& type);
