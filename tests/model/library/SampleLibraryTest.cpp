#include "model/library/SampleLibrary.h"


#include "platform/BackgroundPool.h"

#include "support/LibrarySamples.h"

#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

using VI = ValidationIssue;

SamplePtr librarySample(const QString& name, const QList<ValidationIssue>& issues)
{
    SamplePtr sample = Sample::create("/lib/" + name + ".wav", "/lib");
    sample->setValidation(SampleValidation(issues));
    sample->setIsAnalyzed(true);
    return sample;
}

LibraryValidation structure(const LibraryStructureType& type)
{
    LibraryValidation validation;
    validation.structureType = type;
    return validation;
}

} // namespace

TEST(SampleLibrary, NameDefaultsToTheFolderName)
{
    const auto unnamed = SampleLibrary::create("/cards/MG", std::nullopt, BuiltInModule::multigrain);
    EXPECT_EQ(unnamed->name(), "MG");
    EXPECT_EQ(unnamed->collectionType(), CollectionType(BuiltInModule::multigrain));
    const auto named = SampleLibrary::create("/cards/MG", QString("Card A"), BuiltInModule::generic);
    EXPECT_EQ(named->name(), "Card A");
    EXPECT_NE(*named, *unnamed);
    EXPECT_EQ(named->structureDescription(), "Scanning...");
    EXPECT_EQ(named->validCount() + named->needsConversionCount() + named->invalidCount(), 0);
}

TEST(SampleLibrary, CountsFollowTheSampleStatusRules)
{
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);

    SamplePtr ignoredInvalid = librarySample("ignored", {VI::Unreadable{"bad"}});
    ignoredInvalid->setIsIgnored(true);
    SamplePtr notAnalysed = Sample::create("/lib/new.wav", "/lib");
    SamplePtr analysedWithoutValidation = Sample::create("/lib/odd.wav", "/lib");
    analysedWithoutValidation->setIsAnalyzed(true);

    library->setSamples({
        librarySample("valid", {}),
        librarySample("warned", {VI::NonZeroStart{0.5f}}),
        ignoredInvalid,
        librarySample("rate", {VI::WrongSampleRate{44100, 48000}}),
        librarySample("unreadable", {VI::Unreadable{"broken"}}),
        notAnalysed,
        analysedWithoutValidation,
        librarySample("hard", {VI::WrongFormat{"mp3", {"wav"}}, VI::TooLong{40, 33, true}}),
        librarySample("soft", {VI::TooLong{40, 33, false}}),
    });
    EXPECT_EQ(library->validCount(), 3);
    EXPECT_EQ(library->needsConversionCount(), 1);
    EXPECT_EQ(library->invalidCount(), 3);
}

TEST(SampleLibrary, StructureDescription)
{
    const auto octatrack = SampleLibrary::create("/cards/OT", std::nullopt, BuiltInModule::octatrack);
    struct Case {
        LibraryStructureType type;
        QString expected;
    };
    const Case cases[] = {
        {LibraryStructureType::projectFolder(3), "Project 03"},
        {LibraryStructureType::projectFolder(128), "Project 128"},
        {LibraryStructureType::sdCardRoot(), "Octatrack SD Card"},
        {LibraryStructureType::globalWavsFolder(), "Global Wavs Folder"},
        {LibraryStructureType::reelsFolder(), "Morphagene Reels"},
        {LibraryStructureType::banksFolder(), "Squid Banks"},
        {LibraryStructureType::genericFolder(), "Sample Folder"},
    };
    for (const Case& c : cases) {
        octatrack->setStructureValidation(structure(c.type));
        EXPECT_EQ(octatrack->structureDescription(), c.expected);
    }
    octatrack->setStructureValidation(structure(LibraryStructureType::sdCardRoot()));
    octatrack->setCollectionType(CollectionType::custom("missing-template"));
    EXPECT_EQ(octatrack->structureDescription(), "missing-template SD Card");
}

TEST(SampleLibrary, SettersNotifyOnlyOnRealChange)
{
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::rample);
    QSignalSpy samples(library.get(), &SampleLibrary::samplesChanged);
    QSignalSpy roots(library.get(), &SampleLibrary::rootItemsChanged);
    QSignalSpy validation(library.get(), &SampleLibrary::structureValidationChanged);
    QSignalSpy type(library.get(), &SampleLibrary::collectionTypeChanged);
    QSignalSpy color(library.get(), &SampleLibrary::customColorOverrideChanged);

    const SamplePtr a = Sample::create("/lib/a.wav", "/lib");
    library->setSamples({a});
    library->setSamples({a});
    // A second sample object for the same file is a different sample.
    library->setSamples({Sample::create("/lib/a.wav", "/lib")});
    EXPECT_EQ(samples.count(), 2);

    library->setRootItems({FileSystemItem::create("/lib/Kicks", true)});
    library->setRootItems({FileSystemItem::create("/lib/Kicks", true)});
    EXPECT_EQ(roots.count(), 1);

    library->setStructureValidation(LibraryValidation{});
    library->setStructureValidation(LibraryValidation{});
    EXPECT_EQ(validation.count(), 2);

    library->setCollectionType(BuiltInModule::rample);
    library->setCollectionType(CollectionType::custom("rample"));
    EXPECT_EQ(type.count(), 1);

    library->setCustomColorOverride(std::nullopt);
    library->setCustomColorOverride(QString("red"));
    library->setCustomColorOverride(QString("red"));
    EXPECT_EQ(color.count(), 1);
}

// A replaced list is freed on a worker once nothing else holds it: a reader's copy stays whole,
// samples kept by the new list live on, and the rest are freed.
TEST(SampleLibrary, AReplacedListIsFreedOnlyWhenNothingElseHoldsIt)
{
    // Large enough not to be freed where it is replaced.
    constexpr int count = 5000;
    const auto listIn = [](const QString& folder) {
        QList<SamplePtr> list;
        for (int i = 0; i < count; ++i)
            list.append(Sample::create(QStringLiteral("/lib/%1/%2.wav").arg(folder).arg(i), "/lib"));
        return list;
    };
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    library->setSamples(listIn("a"));
    const std::weak_ptr<Sample> firstOfA = library->samples().front();
    // A reader holds the list while it is replaced, and reads it after.
    const QList<SamplePtr> read = library->samples();
    QList<SamplePtr> b = listIn("b");
    const SamplePtr keptFromB = b[count / 2];
    const std::weak_ptr<Sample> lastOfB = b.back();
    library->setSamples(std::exchange(b, {}));
    ASSERT_TRUE(BackgroundPools::releases().waitForDone(10000));
    ASSERT_EQ(read.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(read[i]->url(), QStringLiteral("/lib/a/%1.wav").arg(i));
    EXPECT_FALSE(firstOfA.expired());

    // Held by the library alone, B is freed but for the sample the next list keeps.
    QList<SamplePtr> c = listIn("c");
    c[0] = keptFromB;
    library->setSamples(c);
    EXPECT_EQ(library->sampleAt(keptFromB->url()), keptFromB);
    ASSERT_TRUE(BackgroundPools::releases().waitForDone(10000));
    EXPECT_TRUE(lastOfB.expired());
    EXPECT_EQ(keptFromB->url(), QStringLiteral("/lib/b/%1.wav").arg(count / 2));
    EXPECT_EQ(library->sampleAt(QStringLiteral("/lib/c/%1.wav").arg(count - 1)), c.back());
    EXPECT_FALSE(library->sampleAt(QStringLiteral("/lib/b/%1.wav").arg(count - 1)));
}

namespace {

// The rows of the next batch told, taken from the spy.
QList<int> rowsOf(QSignalSpy& batches)
{
    QList<int> rows;
    for (const LibraryChanges::SampleChange& change : batches.takeFirst().at(0).value<LibraryChanges>().samples)
        rows.append(change.row);
    return rows;
}

} // namespace

// Views hear of changes once per turn of the event loop, by row and id, with the fields that
// changed.
TEST(SampleLibrary, GathersSampleChangesIntoBatchesOfRows)
{
    using Field = LibraryChanges::Field;
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    const auto other = SampleLibrary::create("/other", std::nullopt, BuiltInModule::generic);
    QList<SamplePtr> samples;
    for (const char* name : {"a", "b", "c", "d"})
        samples.append(Sample::create(QStringLiteral("/lib/%1.wav").arg(name), "/lib"));
    setJoinedSamples(*library, samples);
    const QList<SamplePtr> given = library->samples();
    const SamplePtr stranger = Sample::create("/other/x.wav", "/other");
    setJoinedSamples(*other, {stranger});
    QSignalSpy othersBatches(other.get(), &SampleLibrary::changed);
    QSignalSpy batches(library.get(), &SampleLibrary::changed);

    samples[3]->setIsAnalyzed(true);
    samples[1]->setValidation(SampleValidation({VI::nonZeroStart(0.3f)}));
    samples[3]->setIsIgnored(true);
    samples[1]->setDuration(2.5);
    stranger->setIsAnalyzed(true);
    samples[0]->setMetadata(SampleMetadata{});
    EXPECT_EQ(batches.count(), 0);
    ASSERT_TRUE(batches.wait(5000));
    const LibraryChanges first = batches.takeFirst().at(0).value<LibraryChanges>();
    ASSERT_EQ(first.samples.size(), 3);
    const auto expect = [&](int at, int row, LibraryChanges::Fields fields) {
        EXPECT_EQ(first.samples[at].row, row);
        EXPECT_EQ(first.samples[at].id, samples[row]->id());
        EXPECT_EQ(first.samples[at].fields, fields) << row;
    };
    expect(0, 0, Field::metadata);
    expect(1, 1, Field::validation | Field::analysis);
    expect(2, 3, Field::analysis | Field::ignored);
    EXPECT_TRUE(first.nodes.isEmpty());
    // The other library's sample is told by its own library alone.
    ASSERT_EQ(othersBatches.count(), 1);
    const LibraryChanges others = othersBatches.takeFirst().at(0).value<LibraryChanges>();
    ASSERT_EQ(others.samples.size(), 1);
    EXPECT_EQ(others.samples[0].id, stranger->id());
    EXPECT_EQ(others.samples[0].fields, Field::analysis);
    // A sample in no library records nowhere.
    Sample::create("/lib/loose.wav", "/lib")->setIsAnalyzed(true);
    // Rows are found without copying the list, still shared with the one it was given.
    EXPECT_TRUE(library->samples().isSharedWith(given));

    // A reader that must be up to date takes the changes at once.
    samples[2]->setIsIgnored(true);
    library->flushChanges();
    ASSERT_EQ(batches.count(), 1);
    EXPECT_EQ(rowsOf(batches), QList<int>({2}));

    // Changes made on a list that is then replaced are told before it goes, against its rows:
    // a view following a sample of both lists would otherwise never hear of them.
    samples[0]->setIsAnalyzed(true);
    library->setSamples({samples[3], samples[0]});
    ASSERT_EQ(batches.count(), 1);
    const LibraryChanges beforeTheNewList = batches.takeFirst().at(0).value<LibraryChanges>();
    ASSERT_EQ(beforeTheNewList.samples.size(), 1);
    EXPECT_EQ(beforeTheNewList.samples[0].row, 0);
    EXPECT_EQ(beforeTheNewList.samples[0].id, samples[0]->id());
    EXPECT_EQ(beforeTheNewList.samples[0].fields, Field::analysis);
    // Those made on the new list are told against it.
    samples[0]->setIsIgnored(true);
    ASSERT_TRUE(batches.wait(5000));
    EXPECT_EQ(rowsOf(batches), QList<int>({1}));
    QCoreApplication::processEvents();
    EXPECT_EQ(batches.count(), 0);

    // Results published for a whole library at once reach the library's rows in one batch.
    library->setSamples(samples);
    samples[3]->setDuration(1.0);
    samples[0]->setDuration(1.0);
    samples[2]->setDuration(2.0);
    samples[2]->setIsAnalyzed(true);
    ASSERT_TRUE(batches.wait(5000));
    EXPECT_EQ(rowsOf(batches), QList<int>({0, 2, 3}));
}

// Rows are found for changes in the list's order (as a library's cached results arrive), with
// gaps, backwards and mixed with other libraries' samples, in a list longer than the stretch
// looked at past the last row found.
TEST(SampleLibrary, FindsTheRowsOfChangesInAnyOrder)
{
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    QList<SamplePtr> samples;
    for (int i = 0; i < 60; ++i)
        samples.append(Sample::create(QStringLiteral("/lib/%1.wav").arg(i), "/lib"));
    setJoinedSamples(*library, samples);
    const auto other = SampleLibrary::create("/other", std::nullopt, BuiltInModule::generic);
    const SamplePtr stranger = Sample::create("/other/x.wav", "/other");
    setJoinedSamples(*other, {stranger});
    QSignalSpy batches(library.get(), &SampleLibrary::changed);
    const struct {
        QList<int> changed; // -1: the other library's sample
        QList<int> rows;
    } cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
        {{4, 5, 40, 41, 59}, {4, 5, 40, 41, 59}},
        {{59, 30, 0}, {0, 30, 59}},
        {{10, -1, 11, -1, 50, 12}, {10, 11, 12, 50}},
        {{-1, 58, 57, 58}, {57, 58}},
    };
    double duration = 1;
    for (const auto& c : cases) {
        for (const int i : c.changed)
            (i < 0 ? stranger : samples[i])->setDuration(duration);
        duration += 1;
        library->flushChanges();
        ASSERT_EQ(batches.count(), 1) << ::testing::PrintToString(c.changed);
        EXPECT_EQ(rowsOf(batches), c.rows) << ::testing::PrintToString(c.changed);
    }

    // After a new list, rows are those of the new list.
    std::reverse(samples.begin(), samples.end());
    library->setSamples(samples);
    for (const int i : {0, 1, 45})
        samples[i]->setDuration(duration);
    library->flushChanges();
    ASSERT_EQ(batches.count(), 1);
    EXPECT_EQ(rowsOf(batches), QList<int>({0, 1, 45}));
}

// Every folder of a library's tree, however deep and however it got there, tells the library
// when its children change; a node of no library's tree (a filter's copy) tells nobody. The
// counts the library keeps follow every change they count.
TEST(SampleLibrary, HearsEveryFolderOfItsTreeAndItsCountsFollowEachChange)
{
    auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    const auto file = [](const QString& path, bool analysed) {
        SamplePtr sample = Sample::create(path, "/lib");
        sample->setValidation(SampleValidation());
        sample->setIsAnalyzed(analysed);
        return FileSystemItem::create(sample);
    };
    const auto folder = [](const QString& path, const QList<FileSystemItemPtr>& children) {
        FileSystemItemPtr made = FileSystemItem::create(path, true);
        made->setChildren(children);
        return made;
    };
    // Made before the library holds it, as a folder walk makes a tree.
    const FileSystemItemPtr c = folder("/lib/A/B/C", {file("/lib/A/B/C/1.wav", false)});
    const FileSystemItemPtr b = folder("/lib/A/B", {c});
    const FileSystemItemPtr a = folder("/lib/A", {b, file("/lib/A/top.wav", true)});
    library->setRootItems({a});
    QSignalSpy changed(library.get(), &SampleLibrary::folderChildrenChanged);
    QSignalSpy batches(library.get(), &SampleLibrary::changed);
    const auto counted = [&] { return library->counts().ofFolder(*a).counts; };
    EXPECT_EQ(counted(), (StatusCounts{1, 0, 0, 1}));
    EXPECT_TRUE(library->counts().ofFolder(*a).hasSubfolders);
    EXPECT_FALSE(library->counts().ofFolder(*c).hasSubfolders);

    const FileSystemItemPtr valid = file("/lib/A/B/C/2.wav", true);
    const FileSystemItemPtr d = folder("/lib/A/B/C/D", {});
    c->setChildren(QList<FileSystemItemPtr>{c->children()->first(), valid, d});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), "/lib/A/B/C");
    EXPECT_EQ(counted(), (StatusCounts{2, 0, 0, 1}));
    library->flushChanges();
    ASSERT_EQ(batches.count(), 1);
    const LibraryChanges shape = batches.takeFirst().at(0).value<LibraryChanges>();
    ASSERT_EQ(shape.nodes.size(), 1);
    EXPECT_EQ(shape.nodes[0].id, "/lib/A/B/C");
    EXPECT_EQ(shape.nodes[0].fields, LibraryChanges::Field::treeShape);
    // A folder that joined the tree with its parent's new children is heard from then on.
    d->setChildren(QList<FileSystemItemPtr>{file("/lib/A/B/C/D/3.wav", false)});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), "/lib/A/B/C/D");
    EXPECT_EQ(counted(), (StatusCounts{2, 0, 0, 2}));

    // New nodes of the same ids tell no view of a change, yet hold other samples to count.
    c->setChildren(QList<FileSystemItemPtr>{file("/lib/A/B/C/1.wav", true), file("/lib/A/B/C/2.wav", true), d});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(counted(), (StatusCounts{3, 0, 0, 1}));
    valid->sample()->setIsIgnored(true); // no longer in the tree: counts nothing
    c->children()->first()->sample()->setIsIgnored(true);
    EXPECT_EQ(counted(), (StatusCounts{2, 0, 0, 1}));

    // A copy with the same path belongs to no tree.
    folder("/lib/A/B/C", {})->setChildren(QList<FileSystemItemPtr>{});
    EXPECT_EQ(changed.count(), 0);

    // The sample list's counts follow its samples' changes until the list itself changes.
    const QList<SamplePtr> listed{c->children()->at(1)->sample(), d->children()->first()->sample()};
    library->setSamples(listed);
    EXPECT_EQ(library->counts().ofSamples(library->samples()), (StatusCounts{1, 0, 0, 1}));
    listed[1]->setIsAnalyzed(true);
    EXPECT_EQ(library->counts().ofSamples(library->samples()), (StatusCounts{2, 0, 0, 0}));
    library->setSamples({listed[0]});
    EXPECT_EQ(library->counts().ofSamples(library->samples()), (StatusCounts{1, 0, 0, 0}));

    // Nodes outlive their library and tell no one.
    library.reset();
    c->setChildren(QList<FileSystemItemPtr>{});
}
