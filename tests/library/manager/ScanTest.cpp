/*
 * Scans real folders through a TestManager and checks the tree, the sample list, the collection
 * type, the analysis results and the signals sent on the way. Two kinds of library behave
 * differently here: a collection has its samples analysed by the time the scan ends, whereas a
 * sample library takes what the cache holds and leaves the rest to a background task. The tests
 * therefore wait for that task to disappear before they rely on its results or change files it
 * might still be reading. Rescans of a single folder and names that are not valid UTF-8 are
 * covered as well.
 */
#include "ManagerTestSupport.h"

#include "platform/FolderListing.h"
#include "platform/PathNames.h"
#include "support/TestSandbox.h"

#include <qcoro/qcorotask.h>

#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

using namespace managertest;

// Runs one full scan per folder layout and checks the outcome together with the phases and
// progress values reported on the way there.
TEST(LibraryScan, CollectionScanDetectsStoresValidatesAndAnalysesEverySample)
{
    TestSandbox sandbox;
    // The audio paths are relative to the case's folder and become real files; the entries in
    // folders are created empty, for layouts recognised by a folder that holds no audio.
    struct Case {
        const char* folder;
        QStringList audio;
        QStringList folders;
        bool detect;
        BuiltInModule expected;
    };
    // Undetected looks much like Morph, with mg1.wav and a Wavs folder, but is scanned without
    // detection and so has to stay generic.
    const Case cases[] = {
        {"Morph", {"mg1.wav", "mg2.wav", "Wavs/w.wav"}, {}, true, BuiltInModule::morphagene},
        {"Squid", {"ALM022/Bank1/one.wav"}, {"Wavs"}, true, BuiltInModule::squidSalmple},
        {"Octa", {"AUDIO/kick.wav"}, {"Presets"}, true, BuiltInModule::octatrack},
        {"Plain", {"kick.wav"}, {}, true, BuiltInModule::generic},
        {"Undetected", {"mg1.wav", "Wavs/w.wav"}, {}, false, BuiltInModule::generic},
    };
    TestManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString root = sandbox.path(c.folder);
        for (const QString& file : c.audio)
            writeAudio(root + "/" + file);
        for (const QString& folder : c.folders)
            QDir(root).mkpath(folder);
        auto library = collection(root);
        // Connected before the scan starts, so the lists hold each value in the order it was
        // signalled, including those that are gone again when the scan returns.
        QStringList phases;
        QList<double> progress;
        QObject::connect(library.get(), &SampleLibrary::scanPhaseChanged, [&] { phases << library->scanPhase(); });
        QObject::connect(library.get(), &SampleLibrary::scanProgressChanged,
                         [&] { progress << library->scanProgress(); });

        QCoro::waitFor(manager.scanLibrary(library, c.detect));

        EXPECT_EQ(library->collectionType(), CollectionType(c.expected));
        // The type is stored only when detection ran; a scan without it must not write a module
        // type for the folder.
        EXPECT_EQ(manager.store().loadModuleTypes().contains(root), c.detect);
        if (c.detect) {
            EXPECT_EQ(CollectionType::fromJsonText(manager.store().loadModuleTypes().value(root).toUtf8()),
                      CollectionType(c.expected));
        }
        ASSERT_TRUE(library->structureValidation().has_value());
        EXPECT_EQ(library->samples().size(), c.audio.size());
        for (const SamplePtr& sample : library->samples())
            EXPECT_TRUE(sample->isAnalyzed()) << sample->url().toStdString();
        // The closing empty phase is the signal that the scan is over.
        EXPECT_EQ(phases, QStringList({"Scanning files...", "Analyzing samples...", ""}));
        // One step per sample: three files give 1/3, 2/3 and 1. The doubles can be compared
        // exactly because both sides come from the same division.
        QList<double> expectedProgress;
        for (int i = 1; i <= c.audio.size(); ++i)
            expectedProgress << double(i) / double(c.audio.size());
        EXPECT_EQ(progress, expectedProgress);
        EXPECT_FALSE(library->isScanning());
    }
}

// Covers a folder that was empty from the start and one that disappeared after a scan had found a
// sample in it. Both must end as a finished scan and not as an error or a scan that hangs.
TEST(LibraryScan, EmptyOrVanishedFolderEndsWithAnEmptyTree)
{
    TestSandbox sandbox;
    TestManager manager;
    const QString empty = sandbox.path("Empty");
    QDir().mkpath(empty);
    const QString gone = sandbox.path("Gone");
    writeAudio(gone + "/kick.wav");
    auto vanished = collection(gone);
    // The first scan gives this library a sample, so the second has something to drop once the
    // folder is gone.
    QCoro::waitFor(manager.scanLibrary(vanished, false));
    ASSERT_EQ(vanished->samples().size(), 1);
    ASSERT_TRUE(QDir(gone).removeRecursively());

    for (const auto& library : {collection(empty), vanished}) {
        QList<double> progress;
        QObject::connect(library.get(), &SampleLibrary::scanProgressChanged,
                         [&] { progress << library->scanProgress(); });
        QCoro::waitFor(manager.scanLibrary(library, false));
        EXPECT_TRUE(library->rootItems().isEmpty());
        EXPECT_TRUE(library->samples().isEmpty());
        EXPECT_TRUE(library->structureValidation().has_value());
        EXPECT_FALSE(library->isScanning());
        EXPECT_EQ(library->scanProgress(), 1.0);
        // With no samples there is no fraction to report: progress is either at its start or
        // complete, never something like 0 divided by 0.
        for (double value : progress)
            EXPECT_TRUE(value == 0.0 || value == 1.0) << value;
        // Taking the last element needs a non-empty list, so the scan has to signal progress even
        // when there is nothing to analyse.
        EXPECT_EQ(progress.last(), 1.0);
    }
}

// Follows one sample library through four scans: with a cold cache, with a full one, after two
// files changed, and once the background has measured those two again.
TEST(LibraryScan, SampleLibraryTakesCachedResultsAndLeavesTheRestToTheBackground)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Samples");
    // Each file has its own rate, so a cached result handed to the wrong sample would show.
    const QMap<QString, double> rates{{"a.wav", 22050}, {"Drums/c.wav", 48000}, {"Drums/Deep/d.wav", 32000},
                                      {"e.wav", 44100}};
    for (auto it = rates.begin(); it != rates.end(); ++it)
        writeAudio(root + "/" + it.key(), it.value());
    TestManager manager;
    auto library = sampleLibrary(root);
    QStringList phases;
    QObject::connect(library.get(), &SampleLibrary::scanPhaseChanged, [&] { phases << library->scanPhase(); });

    QCoro::waitFor(manager.scanLibrary(library, false));
    EXPECT_EQ(phases, QStringList({"Scanning files...", "Loading cached analysis...", ""}));
    EXPECT_EQ(library->scanProgress(), 1.0);
    for (const SamplePtr& sample : library->samples())
        EXPECT_FALSE(sample->isAnalyzed()) << "a cold cache gives nothing";
    // The scan has returned but its background task is still there; the task's disappearance is
    // what the tests take as the end of the work.
    ASSERT_TRUE(manager.analysisScheduler().backgroundAnalysisTask());
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    for (const SamplePtr& sample : library->samples())
        EXPECT_TRUE(sample->isAnalyzed());

    // A second scan is served from the cache before any background work runs, each sample
    // with its own file's values.
    QCoro::waitFor(manager.scanLibrary(library, false));
    ASSERT_EQ(library->samples().size(), rates.size());
    for (const SamplePtr& sample : library->samples()) {
        EXPECT_TRUE(sample->isAnalyzed()) << sample->url().toStdString();
        // Cutting off the root and its slash gives the key used in the table of rates.
        EXPECT_EQ(sample->sampleRate(), rates.value(sample->url().mid(root.size() + 1)))
            << sample->url().toStdString();
    }

    // Files changed since: one rewritten at another rate (another size), one with the same
    // contents two seconds later. Neither keeps its old values; the background measures both
    // again and the next scan serves what it measured.
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    // The wait above has to come first: a background task still at work could otherwise measure
    // the files halfway through these changes.
    writeAudio(root + "/e.wav", 8000);
    QFile same(root + "/a.wav");
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    ASSERT_TRUE(same.setFileTime(QFileInfo(same).lastModified().addSecs(2), QFileDevice::FileModificationTime));
    same.close();
    // Searches the library's current list at each call, because a sample held from before a scan
    // may no longer be the one the library lists.
    const auto sampleAt = [&](const QString& name) {
        for (const SamplePtr& sample : library->samples())
            if (sample->url() == root + "/" + name)
                return sample;
        return SamplePtr();
    };
    // As the scan ends, before the background analysis it hands over to can publish anything.
    QStringList analysedAtTheEnd;
    const QMetaObject::Connection ending = QObject::connect(library.get(), &SampleLibrary::isScanningChanged, [&] {
        if (!library->isScanning())
            for (const SamplePtr& sample : library->samples())
                if (sample->isAnalyzed())
                    analysedAtTheEnd << sample->url().mid(root.size() + 1);
    });
    QCoro::waitFor(manager.scanLibrary(library, false));
    // Without this, the scan further down would add its own names to the list.
    QObject::disconnect(ending);
    analysedAtTheEnd.sort();
    // The two changed files are missing, so their old results were not served. Capital letters
    // sort before small ones, which puts Drums/Deep ahead of Drums/c.wav.
    EXPECT_EQ(analysedAtTheEnd, QStringList({"Drums/Deep/d.wav", "Drums/c.wav"}));
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    EXPECT_EQ(sampleAt("e.wav")->sampleRate(), 8000.0);
    // No wait follows this scan, so the results checked below are those it took from the cache.
    QCoro::waitFor(manager.scanLibrary(library, false));
    for (const char* name : {"a.wav", "e.wav"})
        EXPECT_TRUE(sampleAt(name)->isAnalyzed()) << name;
    EXPECT_EQ(sampleAt("e.wav")->sampleRate(), 8000.0);
}

// The cached results are judged by the extension the folder walk took from each name: the same
// lower-case known extension the sample has, whatever the name's case.
TEST(LibraryScan, CachedResultsJudgeEachFileByItsExtensionInAnyCase)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Samples");
    const QStringList names{"a.WAV", "b.Aif", "Deep/c.FLAC", "Deep/d.wav", "e.aiff"};
    for (const QString& name : names)
        writeAudio(root + "/" + name);
    TestManager manager;
    // Given a module with rules about formats, so that the verdict depends on the extension and a
    // wrongly judged file would show up in its issues.
    auto library = SampleLibrary::create(root, std::nullopt, BuiltInModule::blackbox);
    library->setIsMasterLibrary(true);
    QCoro::waitFor(manager.scanLibrary(library, false));
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    // Holds copies of the first verdicts by path, for comparison with the samples the next scan
    // lists.
    QMap<QString, SampleValidation> measured;
    for (const SamplePtr& sample : library->samples()) {
        ASSERT_TRUE(sample->isAnalyzed() && sample->validation()) << sample->url().toStdString();
        measured.insert(sample->url(), *sample->validation());
    }
    ASSERT_EQ(measured.size(), names.size());
    // Picks out the wrong-format issues alone, so that other kinds of issue cannot disturb the
    // comparison.
    const auto formatsOf = [](const SampleValidation& validation) {
        QStringList formats;
        for (const ValidationIssue& issue : validation.issues())
            if (const auto* wrong = std::get_if<ValidationIssue::WrongFormat>(&issue.value()))
                formats << *wrong->format;
        return formats;
    };
    // The file is named b.Aif but the issue says aif: the extension is reported in lower case. The
    // same goes for c.FLAC, while a.WAV is accepted as wav.
    EXPECT_EQ(formatsOf(measured.value(root + "/b.Aif")), QStringList{"aif"});
    EXPECT_EQ(formatsOf(measured.value(root + "/Deep/c.FLAC")), QStringList{"flac"});
    EXPECT_EQ(formatsOf(measured.value(root + "/a.WAV")), QStringList{});

    // Served from the cache: every sample judged as its measurement was.
    QStringList analysedAtTheEnd;
    QObject::connect(library.get(), &SampleLibrary::isScanningChanged, [&] {
        if (!library->isScanning())
            for (const SamplePtr& sample : library->samples())
                if (sample->isAnalyzed())
                    analysedAtTheEnd << sample->url();
    });
    QCoro::waitFor(manager.scanLibrary(library, false));
    // Counted as the scan ends, which proves the results came from the cache and not from the
    // background task that may follow.
    EXPECT_EQ(analysedAtTheEnd.size(), names.size());
    for (const SamplePtr& sample : library->samples()) {
        SCOPED_TRACE(sample->url().toStdString());
        ASSERT_TRUE(sample->validation());
        EXPECT_EQ(sample->validation()->issues(), measured.value(sample->url()).issues());
    }
}

// Rescans one folder after a file was added to it and another removed, and expects everything
// outside that folder to remain the very same objects.
TEST(LibraryScan, FolderRescanReplacesOnlyThatFoldersSamples)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Coll");
    for (const char* name : {"a.wav", "Kit/x.wav", "Kit/y.wav", "z.wav"})
        writeAudio(root + "/" + name);
    TestManager manager;
    auto library = collection(root);
    QCoro::waitFor(manager.scanLibrary(library, false));
    // The list runs a.wav, Kit/x.wav, Kit/y.wav, z.wav, so indexes 0 and 3 are the two samples
    // outside Kit. These pointers are kept to test identity after the rescan.
    const SamplePtr a = library->samples().at(0);
    const SamplePtr z = library->samples().at(3);
    const FileSystemItemPtr kit = library->rootItems().at(1);
    ASSERT_EQ(kit->name(), "Kit");

    writeAudio(root + "/Kit/w.wav");
    ASSERT_TRUE(QFile::remove(root + "/Kit/y.wav"));
    QSignalSpy scanning(library.get(), &SampleLibrary::isScanningChanged);
    QSignalSpy phase(library.get(), &SampleLibrary::scanPhaseChanged);
    QCoro::waitFor(manager.rescanFolder(root + "/Kit", library));

    // The rescanned samples go to the end of the list, so z.wav now comes before Kit's files. The
    // tree, checked below, keeps Kit between the two.
    EXPECT_EQ(relativePaths(library->samples(), root), QStringList({"a.wav", "z.wav", "Kit/w.wav", "Kit/x.wav"}));
    EXPECT_EQ(library->samples().at(0), a);
    EXPECT_EQ(library->samples().at(1), z);
    EXPECT_EQ(library->rootItems().at(1), kit);
    EXPECT_EQ(dump(library->rootItems()), "a.wav Kit/(w.wav x.wav) z.wav");
    // Tree and list must share one object per file: the first child of Kit, w.wav, is the third
    // sample in the list.
    EXPECT_EQ(kit->children()->at(0)->sample(), library->samples().at(2));
    for (const SamplePtr& sample : library->samples())
        EXPECT_TRUE(sample->isAnalyzed());
    // A folder rescan does not present itself as a scan, so neither the scanning flag nor the
    // phase may signal.
    EXPECT_EQ(scanning.count(), 0);
    EXPECT_EQ(phase.count(), 0);

    // A folder with no node falls back to a full scan without detection.
    library->setCollectionType(BuiltInModule::octatrack);
    QCoro::waitFor(manager.rescanFolder(root + "/Nowhere", library));
    ASSERT_NE(library->rootItems().at(1), kit);
    // The full scan has put the list back in tree order, so Kit/w.wav is now the second sample and
    // no longer the third.
    EXPECT_EQ(library->rootItems().at(1)->children()->at(0)->sample(), library->samples().at(1))
        << "the tree holds the library's new samples";
    EXPECT_EQ(library->collectionType(), CollectionType(BuiltInModule::octatrack));
    EXPECT_EQ(relativePaths(library->samples(), root), QStringList({"a.wav", "Kit/w.wav", "Kit/x.wav", "z.wav"}));
}

// Contrasts with a full scan of the same kind of library, which hands uncached files to the
// background.
TEST(LibraryScan, FolderRescanInASampleLibraryLeavesUncachedFilesUnanalysed)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Samples");
    writeAudio(root + "/Kit/x.wav");
    TestManager manager;
    auto library = sampleLibrary(root);
    QCoro::waitFor(manager.scanLibrary(library, false));
    // Lets x.wav be measured and cached first, so that the rescan below meets one cached file and
    // one that is not.
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));

    writeAudio(root + "/Kit/new.wav");
    QCoro::waitFor(manager.rescanFolder(root + "/Kit", library));
    ASSERT_EQ(relativePaths(library->samples(), root), QStringList({"Kit/new.wav", "Kit/x.wav"}));
    EXPECT_FALSE(library->samples().at(0)->isAnalyzed());
    EXPECT_TRUE(library->samples().at(1)->isAnalyzed()) << "served from the cache";
    // The folder rescan started no background task, so new.wav stays without results here.
    EXPECT_FALSE(manager.analysisScheduler().backgroundAnalysisTask());
}

// A name that is not valid UTF-8 has no path here: Qt would spell "x\xff.wav" as "x\u{FFFD}.wav",
// which may well be a file of its own. Such a file is listed, as unreadable, and nothing done
// to its row reaches the other file.
TEST(LibraryScan, ANameThatIsNotUtf8IsListedAsUnreadableAndReachesNoOtherFile)
{
    TestSandbox sandbox;
    const QString root = sandbox.path("Names");
    // The raw bytes of the path. A QString cannot hold the invalid byte, so the names that contain
    // it are built from this and passed to the C functions.
    const QByteArray native = QFile::encodeName(root);
    writeAudio(root + "/spelt.wav", 22050);
    // The file is written under an ordinary name and renamed natively. The escape ends at the dot
    // because a dot is no hexadecimal digit; a letter from a to f in that place would be read as
    // part of it.
    ASSERT_EQ(::rename(QFile::encodeName(root + "/spelt.wav").constData(), (native + "/x\xff.wav").constData()), 0);
    // The file whose name really contains the replacement character. Its rate, 48000 against
    // 22050, tells the two apart.
    writeAudio(root + QStringLiteral("/x\uFFFD.wav"), 48000);
    ASSERT_EQ(::mkdir((native + "/d\xfe").constData(), 0755), 0);
    // Its bytes are kept for the end, to show that none of the operations wrote to it.
    const QByteArray other = [&] {
        QFile file(root + QStringLiteral("/x\uFFFD.wav"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Asks with the native bytes, as a path made from a QString would lead to the other file.
    const auto stillThere = [&] {
        struct stat info {};
        return ::stat((native + "/x\xff.wav").constData(), &info) == 0;
    };

    TestManager manager;
    auto library = collection(root);
    QCoro::waitFor(manager.scanLibrary(library, false));
    ASSERT_EQ(library->samples().size(), 2);
    SamplePtr unreadable, spelt;
    // Chooses the variable to assign by the sample's path. Were both files listed under the same
    // path, both would land in spelt and the assertion below would stop on the empty pointer.
    for (const SamplePtr& sample : library->samples())
        (sample->url() == root + QStringLiteral("/x\uFFFD.wav") ? spelt : unreadable) = sample;
    ASSERT_TRUE(spelt && unreadable);
    EXPECT_EQ(unreadable->name(), QStringLiteral("x\uFFFD"));
    EXPECT_EQ(spelt->sampleRate(), 48000.0);
    ASSERT_TRUE(unreadable->isAnalyzed() && unreadable->validation());
    EXPECT_EQ(unreadable->validation()->issues().at(0).message(),
              "Cannot read: The file name is not valid UTF-8; rename the file to use it");
    EXPECT_EQ(unreadable->sampleRate(), std::nullopt) << "nothing of the other file";
    // Both files look the same in the tree, since the replacement character is what is shown for
    // the invalid byte.
    EXPECT_EQ(dump(library->rootItems()), QStringLiteral("d\uFFFD/() x\uFFFD.wav x\uFFFD.wav"));

    // Rename, move and delete reach no file, least of all the other one.
    const QString folder = library->rootItems().at(0)->url();
    QCoro::waitFor(manager.renameItem(unreadable->url(), PathNames::parent(unreadable->url()) + "/y.wav", library, true));
    // Gives the move a destination that exists, so that a missing folder cannot be the reason why
    // nothing arrives there.
    QCoro::waitFor(manager.createFolder(std::nullopt, "Kept", library, false));
    QCoro::waitFor(manager.moveSamples({unreadable}, root + "/Kept", library, true));
    QCoro::waitFor(manager.fileOperations().deleteFolder(folder, library, true));
    EXPECT_TRUE(stillThere());
    EXPECT_EQ(::access((native + "/d\xfe").constData(), F_OK), 0);
    QFile file(root + QStringLiteral("/x\uFFFD.wav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), other);
    QStringList names;
    // The result converts to true on an error, so false means the folder was read.
    ASSERT_FALSE(FolderListing::names(root, names));
    names.sort();
    // The spelling with the replacement character appears twice because both files decode to it:
    // one entry for each.
    EXPECT_EQ(names, (QStringList{"Kept", QStringLiteral("d\uFFFD"), QStringLiteral("x\uFFFD.wav"),
                                  QStringLiteral("x\uFFFD.wav")}))
        << "nothing else: no y.wav";
    // The move into Kept brought nothing along, not even the other file under the name they share.
    EXPECT_TRUE(QDir(root + "/Kept").isEmpty());
}
