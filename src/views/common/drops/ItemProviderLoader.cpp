/*
 * Turns the provider's callback loads into tasks that a coroutine can await. Each load creates a
 * shared OneShot, takes its future, gives the completion a share of it and then waits on the
 * future. Decoding and copying happen inside the completion, on whatever thread the provider calls
 * it, so the waiting task receives a finished value. The two decode functions hold no state and
 * settle which kinds of item count as text or as a file URL.
 */
#include "views/common/drops/ItemProviderLoader.h"

#include "platform/TemporaryCopies.h"

#include <QFuture>
#include <QPromise>
#include <QStringDecoder>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <memory>

namespace ItemProviderLoader {

namespace {

// A promise the provider's completion fulfils from any thread; the first answer wins, so a
// completion called twice cannot resume the waiting task twice. A completion dropped without
// being called answers nothing.
template<typename T>
struct OneShot {
    QPromise<T> promise;
    std::atomic<bool> answered = false;

    ~OneShot() { answer(T{}); }

    static std::shared_ptr<OneShot> make()
    {
        auto shot = std::make_shared<OneShot>();
        // Started before any completion can hold the shot, so the future counts as running until
        // answer finishes it.
        shot->promise.start();
        return shot;
    }
    void answer(T value)
    {
        // The exchange is atomic: if two threads answer together, just one reads false and goes
        // on, and the other's value is dropped.
        if (answered.exchange(true))
            return;
        // The result must be stored before finish(), since a finished promise takes no more
        // results.
        promise.addResult(std::move(value));
        promise.finish();
    }
};

} // namespace

QCoro::Task<DataLoad> loadData(ItemProviderPtr provider, QString type)
{
    auto shot = OneShot<DataLoad>::make();
    QFuture<DataLoad> answer = shot->promise.future();
    provider->loadDataRepresentation(type, [shot](std::optional<QByteArray> data, std::optional<QString> error) {
        // An error wins over data delivered with it, so a caller never sees both set.
        shot->answer(error ? DataLoad{std::nullopt, error} : DataLoad{std::move(data), std::nullopt});
    });
    DataLoad result = co_await answer;
    co_return result;
}

QCoro::Task<std::optional<QString>> loadString(ItemProviderPtr provider)
{
    // The result type is itself an optional, so "nothing readable" is an ordinary answer and the
    // wait still ends.
    auto shot = OneShot<std::optional<QString>>::make();
    QFuture<std::optional<QString>> answer = shot->promise.future();
    // The error is not looked at: an invalid item is neither a string nor bytes, so it decodes to
    // none.
    provider->loadItem(DragTypes::plainText,
                       [shot](QVariant item, std::optional<QString>) { shot->answer(decodeTextItem(item)); });
    std::optional<QString> result = co_await answer;
    co_return result;
}

QCoro::Task<std::optional<QUrl>> loadFileURL(ItemProviderPtr provider)
{
    auto shot = OneShot<std::optional<QUrl>>::make();
    QFuture<std::optional<QUrl>> answer = shot->promise.future();
    provider->loadItem(DragTypes::fileURL,
                       [shot](QVariant item, std::optional<QString>) { shot->answer(decodeFileURLItem(item)); });
    std::optional<QUrl> result = co_await answer;
    co_return result;
}

QCoro::Task<std::optional<QString>> loadFileRepresentation(ItemProviderPtr provider, QString type)
{
    auto shot = OneShot<std::optional<QString>>::make();
    QFuture<std::optional<QString>> answer = shot->promise.future();
    // The copy is made inside the completion: the delivered file is gone once it returns.
    provider->loadFileRepresentation(type, [shot](std::optional<QString> path, std::optional<QString>) {
        shot->answer(path ? TemporaryCopies::copyIn(*path) : std::nullopt);
    });
    std::optional<QString> result = co_await answer;
    co_return result;
}

std::optional<QString> decodeTextItem(const QVariant& item)
{
    if (item.typeId() == QMetaType::QString)
        return item.toString();
    if (item.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = item.toByteArray();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing into a QString runs the decoding, which must happen before hasError() can tell
    // anything.
    QString text = decoder(bytes);
    if (decoder.hasError() || text.startsWith(QLatin1String("bplist")))
        return std::nullopt;
    return text;
}

std::optional<QUrl> decodeFileURLItem(const QVariant& item)
{
    if (item.typeId() == QMetaType::QUrl)
        return item.toUrl();
    if (item.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = QString(decoder(item.toByteArray())).trimmed();
    if (decoder.hasError())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl::fromLocalFile(text);
}

} // namespace ItemProviderLoader
