/*
 * Exercises the way from an item provider's callback to an awaited result, and from a whole drop
 * to a list of local paths. The tests give a FakeItemProvider its answers, which it delivers on a
 * detached thread unless told otherwise, and wait for the tasks with QCoro::waitFor. Tests that go
 * through DropResolver also pass a TemporaryCopies, which has to outlive the use of the copied
 * files because they are removed with it.
 */
#include "views/common/drops/ItemProviderLoader.h"

#include "FakeItemProvider.h"
#include "views/common/drops/DropResolver.h"
#include "views/common/drops/SampleDragPayload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

using Answer = FakeItemProvider::Answer;

// The later item reaches the loader only through a second completion, so it has no effect while
// the provider's completions is 1.
Answer delivering(QVariant item, std::optional<QString> error = {}, QVariant later = {})
{
    Answer answer;
    answer.item = std::move(item);
    answer.error = std::move(error);
    answer.laterItem = std::move(later);
    return answer;
}

// Without bytes the provider completes with no path and passes the error on; with bytes the error
// is not delivered.
Answer deliveringFile(std::optional<QByteArray> bytes, std::optional<QString> error = {})
{
    Answer answer;
    answer.file = std::move(bytes);
    answer.error = std::move(error);
    answer.fileName = "kick.wav";
    return answer;
}

std::shared_ptr<FakeItemProvider> providerOf(const QString& type, Answer answer)
{
    auto provider = std::make_shared<FakeItemProvider>();
    provider->with(type, std::move(answer));
    return provider;
}

TEST(ItemProviderLoaderTest, TextItemsDecodeAsUtf8AndNothingElse)
{
    // Decoded text keeps its final newline, unlike the file URL items below. The archive bytes are
    // not valid UTF-8 either: 0xD4 needs a continuation byte and is followed by 0x01.
    const struct {
        const char* what;
        QVariant item;
        std::optional<QString> text;
    } cases[] = {
        {"a string", QString("/Samples/kick.wav"), QString("/Samples/kick.wav")},
        {"UTF-8 data", QByteArray("Grüße\n"), QString("Grüße\n")},
        {"a keyed archive", QByteArray("bplist00\xd4\x01\x02"), std::nullopt},
        {"invalid UTF-8", QByteArray("\xff\xfe\x80"), std::nullopt},
        {"another kind of item", QVariant(42), std::nullopt},
        {"no item", QVariant(), std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ItemProviderLoader::decodeTextItem(each.item), each.text) << each.what;
        const auto provider = providerOf(DragTypes::plainText, delivering(each.item));
        EXPECT_EQ(QCoro::waitFor(ItemProviderLoader::loadString(provider)), each.text) << each.what << ", loaded";
    }
}

TEST(ItemProviderLoaderTest, FileURLItemsTakeURLsOrPathsTrimmed)
{
    // A path counts when it comes as bytes but not when it comes as a QString, which is the
    // reverse of what one might expect from loadString, where both are taken.
    const struct {
        const char* what;
        QVariant item;
        std::optional<QUrl> url;
    } cases[] = {
        {"a URL", QUrl::fromLocalFile("/a b/c.wav"), QUrl::fromLocalFile("/a b/c.wav")},
        {"URL text with a line end", QByteArray("file:///a/c.wav\r\n"), QUrl("file:///a/c.wav")},
        {"a path with spaces around", QByteArray("  /a b/c.wav\n"), QUrl::fromLocalFile("/a b/c.wav")},
        {"invalid UTF-8", QByteArray("\xff/a.wav"), std::nullopt},
        {"a string item", QString("/a/c.wav"), std::nullopt},
        {"no item", QVariant(), std::nullopt},
    };
    for (const auto& each : cases) {
        const auto provider = providerOf(DragTypes::fileURL, delivering(each.item));
        EXPECT_EQ(QCoro::waitFor(ItemProviderLoader::loadFileURL(provider)), each.url) << each.what;
    }
}

TEST(ItemProviderLoaderTest, DataLoadsAnswerOnceOnTheMainThreadAndPassErrorsOn)
{
    const auto provider = providerOf("public.json", delivering(QByteArray("first"), "Denied", QByteArray("second")));
    ItemProviderLoader::DataLoad load = QCoro::waitFor(ItemProviderLoader::loadData(provider, "public.json"));
    EXPECT_EQ(load.error, QString("Denied")) << "an error wins over data that came with it";
    EXPECT_FALSE(load.data);

    // Each load copies its answer and completion count before its thread starts, so changing the
    // provider here cannot affect the load above.
    provider->answers.first().second.error.reset();
    provider->completions = 2;
    QThread* resumedOn = nullptr;
    // The lambda is a temporary, but waitFor finishes its coroutine within the same full
    // expression, so the captured references stay valid across the co_await.
    load = QCoro::waitFor([&]() -> QCoro::Task<ItemProviderLoader::DataLoad> {
        QCoro::Task<ItemProviderLoader::DataLoad> loading = ItemProviderLoader::loadData(provider, "public.json");
        ItemProviderLoader::DataLoad result = co_await loading;
        resumedOn = QThread::currentThread();
        co_return result;
    }());
    EXPECT_EQ(load.data, QByteArray("first")) << "the second completion is ignored";
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
    // The late completion has run by now, or is about to: it must not disturb anything.
    QCoreApplication::processEvents();

    // The fake now completes before loadDataRepresentation returns, so the loader must also cope
    // with an answer that is there before it starts to wait. An unmatched type gets an empty
    // Answer: no data and no error.
    provider->onOtherThread = false;
    provider->completions = 1;
    load = QCoro::waitFor(ItemProviderLoader::loadData(provider, "public.file-url"));
    EXPECT_FALSE(load.data) << "a type the provider does not have";
    EXPECT_FALSE(load.error);
}

TEST(ItemProviderLoaderTest, FileRepresentationsAreCopiedIntoFoldersOfTheirOwnAndRemovedWithTheDrop)
{
    const auto provider = providerOf("com.example.audio", deliveringFile(QByteArray("RIFF-bytes")));
    QStringList copies;
    {
        TemporaryCopies owner;
        // Both rounds deliver a file of the same name to the same owner, so the copies would
        // collide without separate folders.
        for (int i = 0; i < 2; ++i) {
            const QStringList copy = QCoro::waitFor(DropResolver::resolve({provider}, {}, &owner)).files;
            ASSERT_EQ(copy.size(), 1);
            copies << copy.first();
        }
        ASSERT_NE(copies[0], copies[1]);
        for (const QString& copy : copies) {
            const QFileInfo info(copy);
            EXPECT_EQ(info.fileName(), "kick.wav");
            EXPECT_EQ(info.dir().dirName().size(), 36);
            EXPECT_EQ(info.dir().dirName(), info.dir().dirName().toUpper());
            // cleanPath folds the "/.." away, leaving the folder's parent: each copy sits exactly
            // one level below the temporary directory.
            EXPECT_EQ(QDir::cleanPath(info.dir().absolutePath() + "/.."), QDir::cleanPath(QDir::tempPath()));
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "RIFF-bytes") << "copied while the delivered file still existed";
        }
    }
    for (const QString& copy : copies)
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path())) << "the copy's folder goes with the drop";

    const auto empty = providerOf("com.example.audio", deliveringFile(std::nullopt, "No file"));
    TemporaryCopies owner;
    EXPECT_TRUE(QCoro::waitFor(DropResolver::resolve({empty}, {}, &owner)).files.isEmpty());
}

TEST(ItemProviderLoaderTest, DroppedLocalFilesAreReadOffTheMainThreadWithoutALoad)
{
    // Files another program dropped, as a file manager lists them, and a drag of our own
    // samples: the paths are in the drop.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/music/a b/kick.wav"), QUrl::fromLocalFile("/music/../music/snare.wav")});
    QMimeData listed;
    // Only three lines survive: %20 and %C3%A9 decode to a space and é, while the blank line, the
    // http URL and the path with %FF, which is not UTF-8, are dropped. The NUL is appended
    // separately because a QByteArray built from a literal stops at the first one; it must not end
    // up in the last path.
    listed.setData("text/uri-list", QByteArray("file:///music/a%20b/kick.wav\r\n\r\n  file:///music/caf%C3%A9.wav \n"
                                               "file:///music/x%FF.wav\r\nhttp://example.com/hat.wav\r\nfile:///music/tom.wav")
                                        + QByteArray(1, '\0'));
    const std::unique_ptr<QMimeData> samples =
        SampleDragPayload::mimeData({QUuid::createUuid(), QUuid::createUuid()}, {"/lib/hat.wav", "/lib/tom.wav"});
    // The cases hold references, so the three mime objects have to live until the loop is done.
    // The drag of two samples is expected to give its first path only.
    const struct {
        const char* name;
        const QMimeData& data;
        QStringList expected;
    } cases[] = {
        {"files", files, {"/music/a b/kick.wav", "/music/snare.wav"}},
        {"a file manager's list", listed, {"/music/a b/kick.wav", "/music/café.wav", "/music/tom.wav"}},
        {"own samples", *samples, {"/lib/hat.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryCopies copies;
        EXPECT_EQ(QCoro::waitFor(DropResolver::resolve(providersFromMimeData(c.data), {}, &copies)).files, c.expected);
    }

    // Tens of thousands of dropped files would hold the window while their paths are spelt.
    auto named = std::make_shared<FakeItemProvider>();
    named->with(DragTypes::fileURL, delivering(QByteArray("/music/loaded.wav")));
    // The load would give loaded.wav and the drop itself carries tom.wav, so the result shows
    // which way was taken.
    named->dropped = QUrl::fromLocalFile("/music/tom.wav");
    TemporaryCopies namedCopies;
    EXPECT_EQ(QCoro::waitFor(DropResolver::resolve({named}, {}, &namedCopies)).files, QStringList{"/music/tom.wav"});
    EXPECT_EQ(named->loads, 0);
    // Without this check a provider that was never asked would pass the next one, since null
    // differs from the main thread too.
    ASSERT_NE(named->droppedAskedOn.load(), nullptr);
    EXPECT_NE(named->droppedAskedOn.load(), QCoreApplication::instance()->thread());

    // An item that only a load can read, after one read at once: both, in the drop's order.
    auto loaded = std::make_shared<FakeItemProvider>();
    loaded->with(DragTypes::fileURL, delivering(QByteArray("/music/clap.wav")));
    QSemaphore gate;
    // The gate parks the load's thread, so the task is certain to be unfinished at the isReady
    // check. It must be released before the wait, which would otherwise not end, and the wait must
    // come before the semaphore goes out of scope.
    loaded->gate = &gate;
    QMimeData first;
    first.setUrls({QUrl::fromLocalFile("/music/kick.wav")});
    TemporaryCopies copies;
    QCoro::Task<DropResolver::Resolution> resolving =
        DropResolver::resolve(providersFromMimeData(first) << loaded, {}, &copies);
    EXPECT_FALSE(resolving.isReady());
    gate.release();
    EXPECT_EQ(QCoro::waitFor(std::move(resolving)).files, (QStringList{"/music/kick.wav", "/music/clap.wav"}));
}

} // namespace
