#include "model/library/FileSystemItem.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using VI = ValidationIssue;

SamplePtr analysedSample(const QString& url, std::optional<QList<VI>> issues)
{
    auto sample = Sample::create(url);
    if (issues)
        sample->setValidation(SampleValidation(*issues));
    return sample;
}

TEST(FileSystemItem, InitialisersSetIdentityAndChildren)
{
    const auto folder = FileSystemItem::create("/x/Kicks", true);
    EXPECT_EQ(folder->id(), "/x/Kicks");
    EXPECT_EQ(folder->name(), "Kicks");
    ASSERT_TRUE(folder->children());
    EXPECT_TRUE(folder->children()->isEmpty());
    EXPECT_EQ(folder->sampleCount(), 0);
    EXPECT_EQ(folder->validSampleCount(), 0);
    EXPECT_EQ(folder->needsConversionCount(), 0);

    const auto info = FileSystemItem::create("/x/info.txt", false);
    info->setMetadataType(MetadataFileType::squidBankInfo);
    EXPECT_EQ(info->name(), "info.txt");
    EXPECT_FALSE(info->children());
    EXPECT_EQ(info->sampleCount(), 0);

    const auto sample = Sample::create("/x/Kick 01.wav");
    const auto file = FileSystemItem::create(sample);
    EXPECT_EQ(file->name(), "Kick 01");
    EXPECT_EQ(file->id(), "/x/Kick 01.wav");
    EXPECT_EQ(file->sample(), sample);
    EXPECT_FALSE(file->isFolder());
    EXPECT_FALSE(file->children());
}

TEST(FileSystemItem, CountsFollowTheStatusRules)
{
    const auto folder = FileSystemItem::create("/x", true);
    const auto sub = FileSystemItem::create("/x/sub", true);
    sub->setChildren(QList<FileSystemItemPtr>{
        FileSystemItem::create(analysedSample("/x/sub/warn.wav", QList<VI>{VI::nonZeroEnd(0.1f)})),
        FileSystemItem::create(analysedSample("/x/sub/rate.wav", QList<VI>{VI::wrongSampleRate(44100, 48000)})),
    });
    folder->setChildren(QList<FileSystemItemPtr>{
        sub,
        FileSystemItem::create(analysedSample("/x/bad.wav", QList<VI>{VI::unreadable("x")})),
        FileSystemItem::create("/x/info.txt", false),
        FileSystemItem::create(analysedSample("/x/fine.wav", QList<VI>{})),
    });
    EXPECT_EQ(folder->sampleCount(), 4);
    EXPECT_EQ(folder->validSampleCount(), 2);
    EXPECT_EQ(folder->needsConversionCount(), 1);
    // The parent's request filled the caches beneath it.
    EXPECT_EQ(sub->cachedSampleCount(), 2);
    EXPECT_EQ(sub->cachedValidCount(), 1);
    EXPECT_EQ(sub->cachedNeedsConversionCount(), 1);
}

TEST(FileSystemItem, CountsAreNotFrozenBeforeAnalysisFinishes)
{
    const auto pending = Sample::create("/x/pending.wav");
    const auto done = analysedSample("/x/done.wav", QList<VI>{});
    const auto folder = FileSystemItem::create("/x", true);
    const auto doneNode = FileSystemItem::create(done);
    folder->setChildren(QList<FileSystemItemPtr>{doneNode, FileSystemItem::create(pending)});

    EXPECT_EQ(folder->sampleCount(), 2);
    EXPECT_EQ(folder->validSampleCount(), 1);
    EXPECT_EQ(folder->cachedSampleCount(), 2);
    EXPECT_EQ(folder->cachedValidCount(), std::nullopt);
    EXPECT_EQ(doneNode->cachedValidCount(), 1); // settled parts are still cached

    pending->setValidation(SampleValidation({VI::wrongBitDepth(24, 16)}));
    QSignalSpy cached(folder->notifier(), &FileSystemItemNotifier::cachedNeedsConversionCountChanged);
    EXPECT_EQ(folder->validSampleCount(), 1);
    EXPECT_EQ(folder->needsConversionCount(), 1);
    EXPECT_EQ(cached.count(), 1);

    // Once settled the counts stay as cached for the life of the node.
    pending->setValidation(SampleValidation(QList<VI>{}));
    EXPECT_EQ(folder->validSampleCount(), 1);
    EXPECT_EQ(folder->needsConversionCount(), 1);
}

TEST(FileSystemItem, ParentReusesCachedChildCounts)
{
    const auto child = FileSystemItem::create("/x/sub", true);
    child->setCachedSampleCount(7);
    const auto folder = FileSystemItem::create("/x", true);
    folder->setChildren(QList<FileSystemItemPtr>{child, FileSystemItem::create(Sample::create("/x/a.wav"))});
    EXPECT_EQ(folder->sampleCount(), 8);
}

TEST(FileSystemItem, SettersNotifyOnlyOnChange)
{
    const auto folder = FileSystemItem::create("/x", true);
    QSignalSpy children(folder->notifier(), &FileSystemItemNotifier::childrenChanged);
    QSignalSpy sample(folder->notifier(), &FileSystemItemNotifier::sampleChanged);
    QSignalSpy metadata(folder->notifier(), &FileSystemItemNotifier::metadataTypeChanged);

    const auto a = FileSystemItem::create("/x/a", true);
    folder->setChildren(QList<FileSystemItemPtr>{a});
    folder->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create("/x/a", true)}); // equal ids
    EXPECT_EQ(children.count(), 1);
    folder->setChildren(QList<FileSystemItemPtr>{});
    folder->setChildren(std::nullopt); // empty and absent differ
    folder->setChildren(std::nullopt);
    EXPECT_EQ(children.count(), 3);

    const auto s = Sample::create("/x/s.wav");
    folder->setSample(s);
    folder->setSample(s);
    EXPECT_EQ(sample.count(), 1);
    folder->setSample(Sample::create("/x/s.wav"));
    folder->setSample(nullptr);
    EXPECT_EQ(sample.count(), 3);

    folder->setMetadataType(MetadataFileType::squidBankInfo);
    folder->setMetadataType(MetadataFileType::squidBankInfo);
    EXPECT_EQ(metadata.count(), 1);
}

TEST(FileSystemItem, ChildrenReadBackAsSetAndWhereTheyWereRead)
{
    const auto file = FileSystemItem::create(Sample::create("/x/a.wav"));
    QSignalSpy changed(file->notifier(), &FileSystemItemNotifier::childrenChanged);
    const auto child = FileSystemItem::create("/x/a.wav/b", false);
    file->setChildren(std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    file->setChildren(QList<FileSystemItemPtr>{});
    ASSERT_TRUE(file->children());
    EXPECT_TRUE(file->children()->isEmpty());

    // Read once, then changed: what was read shows the change.
    const std::optional<QList<FileSystemItemPtr>>& held = file->children();
    file->setChildren(QList<FileSystemItemPtr>{child});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->size(), 1);
    file->setChildren(std::nullopt);
    EXPECT_FALSE(held);
    EXPECT_FALSE(file->children());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(file->sampleCount(), 1) << "a node without children counts its sample";
}

TEST(FileSystemItem, EqualityAndHashUseTheIdOnly)
{
    const auto a = FileSystemItem::create("/x/a", true);
    const auto b = FileSystemItem::create("/x/a", true);
    b->setChildren(std::nullopt);
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_FALSE(*a == *FileSystemItem::create("/x/b", true));
}

TEST(MetadataFileType, RawValueIsExact)
{
    EXPECT_EQ(metadataFileTypeFromString("info.txt"), MetadataFileType::squidBankInfo);
    EXPECT_EQ(metadataFileTypeFromString("INFO.TXT"), std::nullopt);
    EXPECT_EQ(toString(MetadataFileType::squidBankInfo), "info.txt");
}

} // namespace
