/*
 * Checks what becomes of things dropped on the browser: moved within the library, imported from
 * outside, or ignored. Each test builds MIME data, turns it into item providers and hands them to
 * BrowserDrops with a context whose callbacks only write a line of text, so the expected outcome
 * is a list of such lines. What a drop means depends on where it lands, on what the data holds and
 * on the shared drag state, which is cleared around each test. Reading the items and walking
 * folders take time, so the tests wait before they compare.
 */
#include "views/browser/drops/BrowserDrops.h"

#include "../../main/MainWindowFixture.h"
#include "platform/BackgroundPool.h"
#include "support/PoolGate.h"
#include "views/common/SampleDragState.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

using namespace mainwindowtest;
using BrowserDrops::Target;

// Real folders and a scanned library (see LibrariesFixture), outside files to drop, and
// callbacks that only record what reached them.
class BrowserDropsTest : public LibrariesFixture {
protected:
    // A folder beside the libraries, so its files belong to none of them and can only be imported.
    QString outside;
    QStringList calls;

    // Adds to the base folders what the cases need to tell apart: a text file, hidden entries, an
    // extension in capitals and a link into the library, which would bring in library samples if a
    // walk followed it. "Kicks 2" begins with the name of its sibling "Kicks", so a path test that
    // compares beginnings without the slash would take one for the inside of the other.
    void SetUp() override
    {
        LibrariesFixture::SetUp();
        outside = makeFolder("Outside", {"loop.wav", "Set/Deep/pad.flac", "Set/LOUD.WAV", "Set/.hidden.wav",
                                         "Set/.cache/inner.wav"});
        QFile notes(outside + "/notes.txt");
        notes.open(QIODevice::WriteOnly);
        QFile::link(samplesRoot + "/Drums", outside + "/Set/linked");
        QDir().mkpath(samplesRoot + "/Drums/Kicks 2");
        SampleDragState::shared().setDraggedSampleIDs({});
    }

    // The drag state is shared by the whole process. Ids left in it would turn a later test's drop
    // into a move of samples.
    void TearDown() override
    {
        SampleDragState::shared().setDraggedSampleIDs({});
        LibrariesFixture::TearDown();
    }

    // Cuts the sandbox's root out of a path, leaving for example "Outside/loop.wav", so expected
    // texts do not depend on where the sandbox lies.
    QString relative(QString path) const { return path.replace(sandbox.root() + "/", ""); }

    // Only the samples library is known to this context; samples of the card library count as
    // foreign. The callbacks never suspend, so their line is in calls as soon as they have been
    // called. They capture the fixture and must not outlive it.
    BrowserDrops::Context context()
    {
        BrowserDrops::Context made;
        made.allSamples = samplesLibrary()->samples();
        made.libraries = {samplesLibrary()};
        made.onMoveToFolder = [this](QList<SamplePtr> samples, QString to) -> QCoro::Task<> {
            QStringList names;
            for (const SamplePtr& sample : samples)
                names << sample->name();
            calls << QString("move [%1] to %2").arg(names.join(","), relative(to));
            co_return;
        };
        made.onMoveFolderToFolder = [this](QString from, QString to) -> QCoro::Task<> {
            calls << QString("move folder %1 to %2").arg(relative(from), relative(to));
            co_return;
        };
        made.onImportToFolder = [this](QList<QString> files, QString to) -> QCoro::Task<> {
            QStringList shown;
            for (const QString& file : files)
                shown << relative(file);
            calls << QString("import [%1] to %2").arg(shown.join(","), relative(to));
            co_return;
        };
        return made;
    }

    // Sets only the formats that were given. An empty one is left out altogether, so a case can
    // tell a format that is absent from one that is present but refused.
    static std::unique_ptr<QMimeData> mimeOf(const QStringList& files, const QByteArray& folder = {},
                                              const QString& text = {})
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        if (!urls.isEmpty())
            data->setUrls(urls);
        if (!folder.isEmpty())
            data->setData("com.cratewright.folder-transfer", folder);
        if (!text.isEmpty())
            data->setText(text);
        return data;
    }

    // The data the browser attaches when one of its folders is dragged. The path goes into the
    // JSON unescaped, so it must hold no quote or backslash.
    static QByteArray folderPayload(const QString& path)
    {
        return QString(R"({"folderPath":"%1","isFolder":true})").arg(path).toUtf8();
    }

    // Clears the record, runs one drop to its end and returns what it recorded. A drop on a sample
    // row has a handler of its own, which takes no target; there the destination is a folder's
    // path all the same.
    QStringList drop(Target target, const QMimeData& data, const QString& destination)
    {
        calls.clear();
        const QList<ItemProviderPtr> providers = providersFromMimeData(data);
        if (target == Target::sampleRow)
            QCoro::waitFor(BrowserDrops::handleDropOnSampleRow(context(), providers, destination));
        else
            QCoro::waitFor(BrowserDrops::handleDropOnFolder(target, context(), providers, destination));
        return calls;
    }
};

TEST_F(BrowserDropsTest, TreeDropsAreReadPayloadFirstThenTextThenLibraryFilesThenImported)
{
    const QString drums = samplesRoot + "/Drums";
    const QString kicks = drums + "/Kicks";
    // A plain array, because the cases own their MIME data through unique_ptr and cannot be copied
    // into a QList. Several carry loop.wav beside the payload: a library folder that may not move
    // there ends the drop with no call, while a folder from outside every library is passed over
    // and loop.wav is imported.
    const struct {
        const char* what;
        // The target decides what is imported: a folder row takes audio files only, a folder's
        // content takes everything as it is, and a sample row walks dropped folders for audio
        // files.
        Target target;
        std::unique_ptr<QMimeData> data;
        QString destination;
        QStringList calls;
    } cases[] = {
        {"a folder into a sibling named like it", Target::folderRow, mimeOf({outside + "/loop.wav"}, folderPayload(kicks)),
         drums + "/Kicks 2", {"move folder Samples/Drums/Kicks to Samples/Drums/Kicks 2"}},
        {"a folder onto itself", Target::folderRow, mimeOf({outside + "/loop.wav"}, folderPayload(kicks)), kicks, {}},
        {"a folder into its own content", Target::folderContent, mimeOf({}, folderPayload(kicks)), kicks + "/Deep", {}},
        {"a folder onto its parent", Target::folderRow, mimeOf({}, folderPayload(kicks)), drums, {}},
        {"a folder from outside every library", Target::folderRow,
         mimeOf({outside + "/loop.wav"}, folderPayload(outside + "/Set")), drums,
         {"import [Outside/loop.wav] to Samples/Drums"}},
        {"a sample's path as text", Target::folderRow, mimeOf({outside + "/loop.wav"}, {}, samplesRoot + "/top.wav"),
         drums, {"move [top] to Samples/Drums"}},
        {"a library sample's file", Target::folderContent, mimeOf({drums + "/snare.wav"}), kicks,
         {"move [snare] to Samples/Drums/Kicks"}},
        {"a library sample's file on a sample row", Target::sampleRow, mimeOf({drums + "/snare.wav"}), kicks, {}},
        {"audio files only, onto a folder row", Target::folderRow, mimeOf({outside + "/loop.wav", outside + "/notes.txt"}),
         drums, {"import [Outside/loop.wav] to Samples/Drums"}},
        {"everything as it is, into a folder's content", Target::folderContent,
         mimeOf({outside + "/loop.wav", outside + "/notes.txt", outside + "/Set"}), drums,
         {"import [Outside/loop.wav,Outside/notes.txt,Outside/Set] to Samples/Drums"}},
        {"a folder walked, hidden entries and links left out", Target::sampleRow, mimeOf({outside + "/Set"}), drums,
         {"import [Outside/Set/Deep/pad.flac,Outside/Set/LOUD.WAV] to Samples/Drums"}},
        {"nothing that gives a file", Target::folderRow, mimeOf({}, {}, "just words"), drums, {}},
    };
    for (const auto& each : cases) {
        QStringList got = drop(each.target, *each.data, each.destination);
        // The walk's order is the file system's.
        if (QString(each.what).startsWith("a folder walked") && !got.isEmpty()) {
            // Takes the files out from between the brackets, sorts them and builds the line again,
            // so the comparison does not hang on the order of the walk.
            QStringList files = got.first().section('[', 1).section(']', 0, 0).split(',');
            files.sort();
            got.first() = "import [" + files.join(",") + "] to Samples/Drums";
        }
        EXPECT_EQ(got, each.calls) << each.what;
    }
}

// While samples are being dragged, their ids decide and the dropped items are not looked at,
// provided at least one id belongs to the context's library.
TEST_F(BrowserDropsTest, ASampleDragUnderWayMovesItsSamplesIntoAFolder)
{
    const SamplePtr kick = sample(samplesLibrary(), "Drums/Kicks/Deep/kick.wav");
    const SamplePtr top = sample(samplesLibrary(), "top.wav");
    const SamplePtr cardSample = sample(cardLibrary(), "a.wav");
    // Finds out which of the two samples the library lists first instead of assuming it, so the
    // test can drag them the other way round.
    QStringList libraryOrder;
    for (const SamplePtr& each : samplesLibrary()->samples())
        if (each == kick || each == top)
            libraryOrder << each->name();
    std::reverse(libraryOrder.begin(), libraryOrder.end());
    // The list holds names, so the first name is turned back into its sample; the other sample is
    // then the second.
    const SamplePtr first = libraryOrder.first() == "top" ? top : kick;
    const SamplePtr second = first == top ? kick : top;
    // Dragged in the order opposite to the library's.
    SampleDragState::shared().setDraggedSampleIDs({first->id(), cardSample->id(), second->id()});
    // Back in the library's order, which is the order expected in the move.
    std::reverse(libraryOrder.begin(), libraryOrder.end());
    const auto data = mimeOf({outside + "/loop.wav"});
    // The result is checked with no wait after this, so the move has to be under way before
    // performDrop() returns. loop.wav is in the data but must not be imported.
    BrowserDrops::performDrop(Target::folderRow, context(), providersFromMimeData(*data), samplesRoot + "/Empty");
    EXPECT_EQ(calls, QStringList{"move [" + libraryOrder.join(",") + "] to Samples/Empty"})
        << "the library's samples, in its order";

    calls.clear();
    SampleDragState::shared().setDraggedSampleIDs({cardSample->id()});
    // The only id left belongs to the card library, so the items are read instead. That takes
    // time, hence the wait before the comparison.
    BrowserDrops::performDrop(Target::folderContent, context(), providersFromMimeData(*data), samplesRoot + "/Empty");
    EXPECT_TRUE(managertest::waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"import [Outside/loop.wav] to Samples/Empty"}) << "none of ours: the items decide";
}

// One call must carry all the files of a drop, whether dropped themselves or found in a folder,
// and a drop without any makes no call.
TEST_F(BrowserDropsTest, RootDropsImportAudioFilesOfDroppedFoldersInOneCall)
{
    QStringList imports;
    const auto onImport = [&](QList<QString> files, std::optional<QString> to) -> QCoro::Task<> {
        QStringList shown;
        for (const QString& file : files)
            shown << relative(file);
        // The first file keeps its place, so the check also shows that a file dropped directly
        // comes before those found in a folder. The others come in the walk's order and are
        // sorted. The list must hold at least one file.
        std::sort(shown.begin() + 1, shown.end());
        imports << QString("[%1] to %2").arg(shown.join(","), to ? relative(*to) : "root");
        co_return;
    };
    // The data stays alive until the import is done, since the wait ends before the lambda
    // returns.
    const auto dropRoot = [&](const QStringList& files, std::optional<QString> to) {
        const auto data = mimeOf(files);
        QCoro::waitFor(BrowserDrops::importDroppedProviders(providersFromMimeData(*data), samplesLibrary()->samples(),
                                                            to, onImport));
    };
    // top.wav is already a sample of the library and notes.txt is not audio, so both are left out.
    dropRoot({outside + "/loop.wav", outside + "/Set", samplesRoot + "/top.wav", outside + "/notes.txt"}, std::nullopt);
    dropRoot({outside + "/notes.txt"}, samplesRoot + "/Drums");
    // A folder from inside the library is walked like any other, and its samples are imported
    // though they are known already.
    dropRoot({outside + "/loop.wav", samplesRoot + "/Drums/Kicks"}, samplesRoot + "/Drums");
    // Two entries for three drops: the one with only notes.txt called nothing.
    EXPECT_EQ(imports, (QStringList{"[Outside/loop.wav,Outside/Set/Deep/pad.flac,Outside/Set/LOUD.WAV] to root",
                                    "[Outside/loop.wav,Samples/Drums/Kicks/Deep/kick.wav,Samples/Drums/Kicks/Deep/kick2.wav] to Samples/Drums"}));
}

// A dropped folder may hold thousands of files: it is walked while the window runs on.
TEST_F(BrowserDropsTest, ADroppedFolderIsWalkedOffTheMainThread)
{
    const auto data = mimeOf({outside + "/Set"});
    calls.clear();
    // Declared outside the block because the task starts while the pool is held and is finished
    // only after that.
    std::optional<QCoro::Task<>> dropping;
    {
        // Holds back the pool that walks folders until the block ends. Waiting for the drop in
        // here would never finish.
        PoolGate gate(BackgroundPools::folderListings());
        dropping = BrowserDrops::handleDropOnSampleRow(context(), providersFromMimeData(*data), samplesRoot + "/Drums");
        // The item is read (on another pool) and the reading handed back; only the walk waits.
        EXPECT_TRUE(managertest::waitUntil([&] { return BackgroundPools::fileWork().activeThreadCount() == 0; }));
        // Gives the result of the reading several turns to come back to the main thread. An empty
        // record after that means that the drop is waiting for the walk.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(calls.isEmpty());
    }
    QCoro::waitFor(std::move(*dropping));
    // Stops the test before first() is used on an empty list. Only the start of the line is
    // compared, as the walk's order is not fixed.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls.first().startsWith("import [Outside/Set/")) << calls.first().toStdString();
}

} // namespace
