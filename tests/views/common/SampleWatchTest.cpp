#include "views/common/SampleWatch.h"

#include "support/LibrarySamples.h"

#include <QObject>

#include <gtest/gtest.h>

#include <utility>

namespace sample_watch_test {
namespace {

using Field = LibraryChanges::Field;
using Heard = SampleWatch::Heard;

struct Fixture {
    SampleLibraryPtr library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    QList<SamplePtr> samples;
    QObject context;
    SampleWatch watch;
    QList<Heard> heard;

    Fixture()
    {
        for (const char* name : {"a", "b", "c"})
            samples.append(Sample::create(QStringLiteral("/lib/%1.wav").arg(name), "/lib"));
        setJoinedSamples(*library, samples);
    }
    void follow(const QList<SamplePtr>& followed, SampleWatch::Fields fields)
    {
        watch.watch(library, followed, fields, &context, [this](const Heard& what) { heard.append(what); });
    }
    // What was told up to and with the batch gathered so far.
    QList<Heard> flushed()
    {
        library->flushChanges();
        return std::exchange(heard, {});
    }
};

} // namespace

// A view hears its own samples' changes in the fields it shows, one call a batch, and nothing
// of other samples or other fields.
TEST(SampleWatch, HearsOnlyTheFieldsOfItsSamples)
{
    Fixture f;
    f.follow({f.samples[0], f.samples[2]}, Field::analysis | Field::validation);

    f.samples[0]->setMetadata(SampleMetadata{});
    f.samples[1]->setIsAnalyzed(true);
    EXPECT_TRUE(f.flushed().isEmpty());

    f.samples[2]->setDuration(1.5);
    f.samples[0]->setIsIgnored(true);
    f.samples[0]->setIsAnalyzed(true);
    f.samples[1]->setDuration(2);
    const QList<Heard> heard = f.flushed();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].changed, QList<QUuid>({f.samples[0]->id(), f.samples[2]->id()}));
    EXPECT_EQ(heard[0].fields, SampleWatch::Fields(Field::analysis));
    EXPECT_TRUE(heard[0].removed.isEmpty());

    // Following others lets go of the first ones.
    f.follow({f.samples[1]}, Field::analysis);
    f.samples[0]->setDuration(3);
    EXPECT_TRUE(f.flushed().isEmpty());
    f.watch.clear();
    f.samples[1]->setDuration(3);
    EXPECT_TRUE(f.flushed().isEmpty());
}

// A sample moved in place is heard as a change of location and stays followed, also when a new
// list comes before the turn that would tell it; one whose file left the list is told as
// removed, and not heard of again.
TEST(SampleWatch, TellsAMoveAndARemoval)
{
    Fixture f;
    f.follow({f.samples[0], f.samples[1]}, Field::location | Field::analysis);

    f.samples[0]->setUrl("/lib/moved.wav");
    f.samples[0]->setDuration(2);
    f.library->setSamples({f.samples[0], f.samples[2]});
    ASSERT_EQ(f.heard.size(), 2);
    EXPECT_EQ(f.heard[0].changed, QList<QUuid>({f.samples[0]->id()}));
    EXPECT_EQ(f.heard[0].fields, Field::location | Field::analysis);
    EXPECT_TRUE(f.heard[0].removed.isEmpty());
    EXPECT_EQ(f.heard[1].removed, QList<QUuid>({f.samples[1]->id()}));
    EXPECT_TRUE(f.heard[1].changed.isEmpty());
    EXPECT_EQ(f.watch.samples(), QList<SamplePtr>({f.samples[0]}));
    f.heard.clear();
    EXPECT_TRUE(f.flushed().isEmpty()) << "a move is told once";

    // Moved again with the list kept: the batch tells it.
    f.samples[0]->setUrl("/lib/again.wav");
    const QList<Heard> heard = f.flushed();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].changed, QList<QUuid>({f.samples[0]->id()}));
    EXPECT_EQ(heard[0].fields, SampleWatch::Fields(Field::location));
    f.library->setSamples({f.samples[2], f.samples[0]});
    EXPECT_TRUE(f.heard.isEmpty());

    // A folder read again lists a new record for a file still there: the view keeps its own.
    f.library->setSamples({Sample::create("/lib/again.wav", "/lib")});
    EXPECT_TRUE(f.heard.isEmpty());
    f.library->setSamples({});
    ASSERT_EQ(f.heard.size(), 1);
    EXPECT_EQ(f.heard[0].removed, QList<QUuid>({f.samples[0]->id()}));
    EXPECT_TRUE(f.heard[0].changed.isEmpty());
}

// Many samples followed and told of in one batch (a whole library selected, then judged again):
// each is found by its id, also after a new list let some of them go.
TEST(SampleWatch, FollowsManySamplesThroughLargeBatches)
{
    Fixture f;
    QList<SamplePtr> all;
    for (int i = 0; i < 300; ++i)
        all.append(Sample::create(QStringLiteral("/lib/%1.wav").arg(i), "/lib"));
    setJoinedSamples(*f.library, all);
    QList<SamplePtr> followed;
    for (int i = 0; i < all.size(); i += 2)
        followed.append(all[i]);
    f.follow(followed, Field::analysis);

    const auto idsOf = [](const QList<SamplePtr>& samples) {
        QList<QUuid> ids;
        for (const SamplePtr& sample : samples)
            ids.append(sample->id());
        return ids;
    };
    for (const SamplePtr& sample : all)
        sample->setDuration(1);
    QList<Heard> heard = f.flushed();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].changed, idsOf(followed));

    // The first ten leave the list: the rest are found at their new places.
    f.library->setSamples(all.mid(20));
    ASSERT_EQ(f.heard.size(), 1);
    EXPECT_EQ(f.heard[0].removed, idsOf(followed.mid(0, 10)));
    f.heard.clear();
    for (const SamplePtr& sample : all.mid(20))
        sample->setDuration(2);
    heard = f.flushed();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].changed, idsOf(followed.mid(10)));
    EXPECT_EQ(f.watch.samples(), followed.mid(10));
}

} // namespace sample_watch_test
