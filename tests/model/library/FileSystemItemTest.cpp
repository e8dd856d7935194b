/*
 * Checks how a tree node keeps its identity, children and sample, and when it reports a change to
 * the library whose tree holds it. The tests that listen put the node into a SampleLibrary with
 * setRootItems and then attach a LibraryFeed. After a setter call they read toldNodes, where one
 * batch naming the node means the change was told and an empty list means nothing was. The other
 * tests need no library and compare values directly.
 */
#include "model/library/FileSystemItem.h"
#include "model/library/FolderCounts.h"
#include "model/library/SampleLibrary.h"

#include "support/LibraryFeed.h"

#include <gtest/gtest.h>

namespace {

TEST(FileSystemItem, InitialisersSetIdentityAndChildren)
{
    const auto folder = FileSystemItem::create("/x/Kicks", true);
    EXPECT_EQ(folder->id(), "/x/Kicks");
    EXPECT_EQ(folder->name(), "Kicks");
    // A new folder starts with an empty child list, while the file nodes below have no list at
    // all; the optional keeps these two states apart.
    ASSERT_TRUE(folder->children());
    EXPECT_TRUE(folder->children()->isEmpty());

    const auto info = FileSystemItem::create("/x/info.txt", false);
    info->setMetadataType(MetadataFileType::squidBankInfo);
    EXPECT_EQ(info->name(), "info.txt");
    EXPECT_FALSE(info->children());
    EXPECT_EQ(info->metadataType(), MetadataFileType::squidBankInfo);

    const auto sample = Sample::create("/x/Kick 01.wav");
    // A node made from a sample drops the extension from its name, "Kick 01" here, while one made
    // from a path keeps it, as "info.txt" above. The id is the full path either way.
    const auto file = FileSystemItem::create(sample);
    EXPECT_EQ(file->name(), "Kick 01");
    EXPECT_EQ(file->id(), "/x/Kick 01.wav");
    EXPECT_EQ(file->sample(), sample);
    EXPECT_FALSE(file->isFolder());
    EXPECT_FALSE(file->children());
}

TEST(FileSystemItem, ANodeOfATreeTellsItsLibraryOnlyOfChanges)
{
    auto library = SampleLibrary::create("/x", std::nullopt, BuiltInModule::generic);
    const auto folder = FileSystemItem::create("/x/f", true);
    library->setRootItems({folder});
    LibraryFeed feed(*library);
    // Each read has to start afresh: the repeated setters below expect an empty list right after a
    // read that returned a batch.
    const auto told = [&] { return feed.toldNodes(); };
    const QList<QStringList> once{{"/x/f"}};

    folder->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create("/x/f/a", true)});
    EXPECT_EQ(told(), once);
    folder->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create("/x/f/a", true)}); // equal ids
    EXPECT_EQ(told(), QList<QStringList>{});
    folder->setChildren(QList<FileSystemItemPtr>{});
    EXPECT_EQ(told(), once);
    folder->setChildren(std::nullopt); // empty and absent differ
    EXPECT_EQ(told(), once);
    folder->setChildren(std::nullopt);
    EXPECT_EQ(told(), QList<QStringList>{});

    // Children compare by path, so new nodes with equal ids are no change, but two samples created
    // for the same path are different samples and do count as one.
    const auto s = Sample::create("/x/f/s.wav");
    folder->setSample(s);
    EXPECT_EQ(told(), once);
    folder->setSample(s);
    EXPECT_EQ(told(), QList<QStringList>{});
    folder->setSample(Sample::create("/x/f/s.wav")); // another sample id
    EXPECT_EQ(told(), once);
    folder->setSample(nullptr);
    EXPECT_EQ(told(), once);
}

TEST(FileSystemItem, ChildrenReadBackAsSetAndWhereTheyWereRead)
{
    auto library = SampleLibrary::create("/x", std::nullopt, BuiltInModule::generic);
    const auto file = FileSystemItem::create(Sample::create("/x/a.wav"));
    library->setRootItems({file});
    LibraryFeed feed(*library);
    const auto told = [&] { return feed.toldNodes(); };
    const QList<QStringList> once{{"/x/a.wav"}};
    const auto child = FileSystemItem::create("/x/a.wav/b", false);
    // A node made from a sample already has no children, so this changes nothing and is not told.
    file->setChildren(std::nullopt);
    EXPECT_EQ(told(), QList<QStringList>{});
    file->setChildren(QList<FileSystemItemPtr>{});
    ASSERT_TRUE(file->children());
    EXPECT_TRUE(file->children()->isEmpty());
    EXPECT_EQ(told(), once);

    // Read once, then changed: what was read shows the change.
    const std::optional<QList<FileSystemItemPtr>>& held = file->children();
    // The name held is bound by reference to what children() returned. Had that been a copy, it
    // would still be the empty list, and its size 0 instead of 1.
    file->setChildren(QList<FileSystemItemPtr>{child});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->size(), 1);
    EXPECT_EQ(told(), once);
    file->setChildren(std::nullopt);
    EXPECT_FALSE(held);
    EXPECT_FALSE(file->children());
    EXPECT_EQ(told(), once);

    // This relies on the children having just been set back to absent, so the one sample counted
    // is the node's own.
    const auto folder = FileSystemItem::create("/y", true);
    folder->setChildren(QList<FileSystemItemPtr>{file});
    EXPECT_EQ(FolderCounts().ofFolder(*folder).contents.samples, 1) << "a node without children counts its sample";
}

TEST(FileSystemItem, EqualityAndHashUseTheIdOnly)
{
    const auto a = FileSystemItem::create("/x/a", true);
    const auto b = FileSystemItem::create("/x/a", true);
    // Now a has an empty list and b has none, so the equality below shows that children are not
    // compared.
    b->setChildren(std::nullopt);
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_FALSE(*a == *FileSystemItem::create("/x/b", true));
}

TEST(MetadataFileType, RawValueIsExact)
{
    // Matching is case-sensitive, and text that matches no type gives an empty optional.
    EXPECT_EQ(metadataFileTypeFromString("info.txt"), MetadataFileType::squidBankInfo);
    EXPECT_EQ(metadataFileTypeFromString("INFO.TXT"), std::nullopt);
    EXPECT_EQ(toString(MetadataFileType::squidBankInfo), "info.txt");
}

} // namespace
