#include "model/library/SamplePathIndex.h"

#include "model/library/SampleLibrary.h"

#include <gtest/gtest.h>

TEST(SamplePathIndex, FindsSamplesByPathInLibraryOrderAndFollowsTheirChanges)
{
    const auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    const SamplePtr a = Sample::create("/lib/a.wav", "/lib");
    const SamplePtr b = Sample::create("/lib/b.wav", "/lib");
    const SamplePtr twin = Sample::create("/lib/b.wav", "/lib");
    const SamplePtr c = Sample::create("/lib/c.wav", "/lib");
    library->setSamples({c, b, twin, a});
    SamplePathIndex& index = library->pathIndex();

    EXPECT_EQ(index.samplesWithPaths({"/lib/a.wav", "/lib/b.wav", "/lib/c.wav", "/lib/none.wav"}),
              (QList<SamplePtr>{c, b, a}))
        << "the library's order, the first of two at one path";
    EXPECT_EQ(index.sampleAt("/lib/b.wav"), b);
    EXPECT_FALSE(index.sampleAt("/lib/none.wav"));
    EXPECT_TRUE(index.samplesWithPaths({}).isEmpty());

    // A move keeps the list: the index must not answer with the old paths.
    a->setUrl("/lib/Moved/a.wav");
    EXPECT_EQ(index.sampleAt("/lib/Moved/a.wav"), a);
    EXPECT_FALSE(index.sampleAt("/lib/a.wav"));
    b->setUrl("/lib/Moved/b.wav");
    EXPECT_EQ(index.sampleAt("/lib/b.wav"), twin) << "the twin now stands alone at the path";

    library->setSamples({a, c});
    EXPECT_EQ(index.samplesWithPaths({"/lib/b.wav", "/lib/c.wav", "/lib/Moved/a.wav"}), (QList<SamplePtr>{a, c}));
    library->setSamples({});
    EXPECT_FALSE(index.sampleAt("/lib/c.wav"));
}
