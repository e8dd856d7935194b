#include "model/library/FolderCounts.h"

#include "model/validation/SampleValidation.h"

#include <gtest/gtest.h>

namespace folder_counts_test {
namespace {

FileSystemItemPtr folder(const QString& path, const QList<FileSystemItemPtr>& children)
{
    FileSystemItemPtr item = FileSystemItem::create(path, true);
    item->setChildren(children);
    return item;
}

QStringList ids(const QList<const FileSystemItem*>& folders)
{
    QStringList out;
    for (const FileSystemItem* folder : folders)
        out << folder->id();
    out.sort();
    return out;
}

} // namespace

// A view that shows some folders' counts asks which moved since it last read them: the folders
// above a changed sample, each once, and only those whose counts moved; nothing it could trust
// once the counts were taken again, or for a number read from other counts.
TEST(FolderCountsTest, TellsTheFoldersWhoseCountsMovedSinceANumberReadBefore)
{
    const SamplePtr kick = Sample::create("/A/B/kick.wav");
    const SamplePtr snare = Sample::create("/A/B/snare.wav");
    const SamplePtr hat = Sample::create("/Z/hat.wav");
    const FileSystemItemPtr b = folder("/A/B", {FileSystemItem::create(kick), FileSystemItem::create(snare)});
    const FileSystemItemPtr a = folder("/A", {b});
    const FileSystemItemPtr z = folder("/Z", {FileSystemItem::create(hat)});
    FolderCounts counts;
    counts.ofFolder(*a);
    counts.ofFolder(*z);
    const quint64 before = counts.revision();
    ASSERT_EQ(counts.movedSince(before), QList<const FileSystemItem*>{});

    kick->setIsIgnored(true);
    counts.sampleChanged(*kick, -1);
    snare->setValidation(SampleValidation());
    counts.sampleChanged(*snare, -1); // still pending: nothing moves
    snare->setIsAnalyzed(true);
    counts.sampleChanged(*snare, -1);
    ASSERT_TRUE(counts.movedSince(before));
    EXPECT_EQ(ids(*counts.movedSince(before)), (QStringList{"/A", "/A/B"}));
    EXPECT_EQ(counts.ofFolder(*a).counts, (StatusCounts{1, 0, 0, 0}));
    const quint64 after = counts.revision();
    EXPECT_EQ(counts.movedSince(after), QList<const FileSystemItem*>{});

    FolderCounts other;
    other.ofFolder(*a);
    EXPECT_FALSE(other.movedSince(after)) << "a number of other counts";
    counts.forgetFolders();
    EXPECT_FALSE(counts.movedSince(after)) << "counted again since";
    counts.ofFolder(*z);
    const quint64 recounted = counts.revision();
    hat->setIsIgnored(true);
    counts.sampleChanged(*hat, -1);
    EXPECT_EQ(ids(*counts.movedSince(recounted)), (QStringList{"/Z"}));
}

// A folder's contents count the verdicts the badges leave out (of ignored samples, of samples
// not analysed yet): those move the contents of every folder above, not the log of moved badges.
TEST(FolderCountsTest, VerdictsTheBadgesLeaveOutMoveTheContentsAlone)
{
    const SamplePtr ignored = Sample::create("/A/B/ignored.wav");
    ignored->setIsIgnored(true);
    const FileSystemItemPtr b = folder("/A/B", {FileSystemItem::create(ignored)});
    const FileSystemItemPtr a = folder("/A", {b});
    FolderCounts counts;
    EXPECT_EQ(counts.ofFolder(*a).contents, (FolderContents{1, 0, 0}));
    const quint64 before = counts.revision();

    ignored->setValidation(SampleValidation({ValidationIssue::wrongBitDepth(24, 16)}));
    counts.sampleChanged(*ignored, -1);
    EXPECT_EQ(counts.ofFolder(*a).contents, (FolderContents{1, 0, 1}));
    EXPECT_EQ(counts.ofFolder(*b).contents, (FolderContents{1, 0, 1}));
    EXPECT_EQ(counts.ofFolder(*a).counts, StatusCounts{});
    EXPECT_EQ(counts.movedSince(before), QList<const FileSystemItem*>{});

    // New children below: the folders above take their contents as well.
    const SamplePtr pending = Sample::create("/A/B/pending.wav");
    pending->setValidation(SampleValidation());
    b->setChildren(QList<FileSystemItemPtr>{b->children()->first(), FileSystemItem::create(pending)});
    counts.childrenChanged(*b);
    EXPECT_EQ(counts.ofFolder(*a).contents, (FolderContents{2, 1, 1}));
    EXPECT_EQ(counts.ofFolder(*a).counts, (StatusCounts{0, 0, 0, 1}));
}

} // namespace folder_counts_test
