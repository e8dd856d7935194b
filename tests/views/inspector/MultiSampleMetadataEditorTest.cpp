/*
 * Exercises tag editing over several samples at once, on the state object alone and through the
 * view built on it. A test puts records on the samples, asks for an add or a removal, waits until
 * the model is idle and then compares three places: the store, the samples and the fixture's list
 * of notifications. The wait is needed because an edit goes on after the call that asked for it
 * has returned. One edit counts as one notification, however many samples it covers.
 */
#include "InspectorTestSupport.h"

#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/TagCloudView.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorState.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class MultiSampleEditorTest : public MetadataTest {
protected:
    // A test that needs a record calls give() for it. In the add test c goes without, which makes
    // the edit create an entry.
    SamplePtr a = sample("a.wav");
    SamplePtr b = sample("b.wav");
    SamplePtr c = sample("c.wav");

    // Gives the sample a stored record and shows it on the sample, as a scan would.
    void give(const SamplePtr& s, const SampleMetadata& m)
    {
        // Both places are needed: the model reads common and partial tags from the samples, while
        // edits are checked against the store.
        store->updateMetadata(m, s->url());
        s->setMetadata(m);
    }
    std::optional<SampleMetadata> stored(const SamplePtr& s) const { return store->metadata(s->url()); }
};

} // namespace

TEST_F(MultiSampleEditorTest, CommonAndPartialTagsFollowTheSamplesMetadata)
{
    struct Case {
        const char* name;
        QList<std::optional<QList<QString>>> tags; // none: the sample has no metadata
        QList<QString> common;
        QList<QString> partial;
    };
    // With kick/dry, kick/wet and kick, the tag found on 3 of 3 samples is common and the other
    // two are partial. A sample without metadata carries no tags, so x on the sample beside it
    // can't be common. Composed, both accented tags begin with é, so a before t decides their
    // order, and the first one comes back still spelled with its combining accent.
    const QList<Case> cases{
        {"no samples", {}, {}, {}},
        {"one sample without metadata", {std::nullopt, {{"x"}}}, {}, {"x"}},
        {"shared and own tags", {{{"kick", "dry"}}, {{"kick", "wet"}}, {{"kick"}}}, {"kick"}, {"dry", "wet"}},
        {"code-point order after composition", {{{"\u00e9t\u00e9", "zed", "e\u0301a"}}, {{"zed"}}},
         {"zed"}, {"e\u0301a", "\u00e9t\u00e9"}},
    };
    for (const Case& k : cases) {
        QList<SamplePtr> samples;
        for (qsizetype i = 0; i < k.tags.size(); ++i) {
            SamplePtr s = sample(QStringLiteral("case%1.wav").arg(i));
            // Tests the optional, not the list: a sample without metadata is a different input
            // from one with an empty record.
            if (k.tags[i])
                s->setMetadata(record(*k.tags[i]));
            samples.append(s);
        }
        // This test puts no records in the store, so both lists can come from the samples alone.
        MultiSampleMetadataEditorState model(samples, nullptr, store.get());
        EXPECT_EQ(model.commonTags(), k.common) << k.name;
        EXPECT_EQ(model.partialTags(), k.partial) << k.name;
    }
}

TEST_F(MultiSampleEditorTest, AddingATagWritesEverySampleInOrderThenNotifiesOnce)
{
    give(a, record({"kick"}, 3));
    give(b, record({"kick"}));
    // Kept to prove further down that the add really moved the date.
    const QDateTime bDate = stored(b)->modifiedDate;
    MultiSampleMetadataEditorView view({a, b, c}, nullptr, store.get());
    view.resize(260, 200);
    view.show();
    EXPECT_EQ(view.countLabel()->text(), "3 samples selected");
    // Lets the work begun on showing end first, so that the next wait for idle belongs to the
    // added tag.
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle(); }));

    // Samples are written one after another; each is in the store when its library tells of it.
    const SampleLibraryPtr library = listing({a, b, c});
    QList<QString> order;
    // Declared after the view, the library and the list that the lambda refers to, so it is
    // destroyed before them and takes the connection with it.
    QObject context;
    QObject::connect(library.get(), &SampleLibrary::changed, &context, [&](const LibraryChanges& changes) {
        for (const LibraryChanges::SampleChange& change : changes.samples) {
            // Changes to other fields would put a name into the order a second time.
            if (!(change.fields & LibraryChanges::Field::metadata))
                continue;
            const SamplePtr& s = library->samples().at(change.row);
            order.append(s->name());
            EXPECT_EQ(s->metadata(), stored(s));
            EXPECT_EQ(view.tagField()->text(), ""); // emptied before the writes
        }
    });

    // Spaces around the text are dropped and the case is folded: "  Dusty " is stored as "dusty".
    QTest::keyClicks(view.tagField(), "  Dusty ");
    QTest::keyClick(view.tagField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle(); }));
    library->flushChanges(); // the last write's batch may wait for the next turn
    EXPECT_EQ(order, (QList<QString>{"a", "b", "c"}));
    // Three samples written, one notification.
    EXPECT_EQ(notifications.size(), 1);
    for (const SamplePtr& s : {a, b, c})
        EXPECT_TRUE(stored(s)->tags.contains("dusty")) << s->name().toStdString();
    // The tag is merged into the existing record, so the rating stays.
    EXPECT_EQ(stored(a)->rating, 3);
    EXPECT_EQ(stored(c)->tags, QList<QString>{"dusty"}); // a new entry for the sample without one
    // The union of the three records: dusty is on 3 of 3 samples, kick on 2 of 3.
    EXPECT_EQ(view.model()->allTags(), (QList<QString>{"dusty", "kick"}));
    EXPECT_EQ(view.model()->commonTags(), QList<QString>{"dusty"});
    EXPECT_EQ(view.model()->partialTags(), QList<QString>{"kick"});
    saveRender(view, "multi-editor");

    // A tag all of them carry: records written unchanged, dates kept, still one notification.
    const QDateTime bTagged = stored(b)->modifiedDate;
    // Without this, the equality checked after the second add would prove nothing.
    EXPECT_NE(bTagged, bDate);
    view.model()->addTagToAllSamples("dusty");
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle(); }));
    EXPECT_EQ(stored(b)->modifiedDate, bTagged);
    EXPECT_EQ(notifications.size(), 2);
}

TEST_F(MultiSampleEditorTest, APartialChipsAddMovesItsTagIntoTheCloud)
{
    give(a, record({"loop"}));
    MultiSampleMetadataEditorView view({a, b}, nullptr, store.get());
    view.show();
    // Of the two samples just a has loop, so the tag is partial, and the cloud has no common tag
    // to show.
    ASSERT_TRUE(view.partialRow()->isVisibleTo(&view));
    EXPECT_FALSE(view.tagCloud()->isVisibleTo(&view));
    auto chips = view.partialChips()->findChildren<PartialTagChip*>();
    ASSERT_EQ(chips.size(), 1);
    chips[0]->addButton()->click();
    // Idle alone would also hold if the click had done nothing; the notification shows that an
    // edit ran.
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle() && notifications.size() == 1; }));
    // Now b has loop as well, so the tag is common and the partial row is left empty.
    EXPECT_FALSE(view.partialRow()->isVisibleTo(&view));
    ASSERT_TRUE(view.tagCloud()->isVisibleTo(&view));
    EXPECT_EQ(view.tagCloud()->tags(), QList<QString>{"loop"});
}

TEST_F(MultiSampleEditorTest, RemovingTouchesEverySampleAndDropsEmptiedEntries)
{
    give(a, record({"hit", "keep"}));
    give(b, record({"hit"}));
    give(c, record({"other"}, 2));
    const QDateTime before = stored(c)->modifiedDate;
    MultiSampleMetadataEditorState model({a, b, c}, nullptr, store.get());
    // The case differs from the stored "hit" on purpose: removal folds it as adding does.
    model.removeTagFromAllSamples("HIT");
    waitIdle(model);
    EXPECT_EQ(stored(a)->tags, QList<QString>{"keep"});
    EXPECT_FALSE(stored(b)); // nothing left: the entry goes
    // The sample keeps an empty record although its store entry is gone, so code that reads
    // samples must tell an empty record from none.
    ASSERT_TRUE(b->metadata());
    EXPECT_TRUE(b->metadata()->isEmpty());
    EXPECT_GT(stored(c)->modifiedDate, before); // touched although it never had the tag
    EXPECT_EQ(notifications.size(), 1);
}

TEST_F(MultiSampleEditorTest, QuickSuccessiveChangesAreAllApplied)
{
    MultiSampleMetadataEditorState model({a, b}, nullptr, store.get());
    // Nothing waits between the calls. Each edit has to start from the record the one before it
    // left, or tags would be lost.
    for (int i = 0; i < 10; ++i)
        model.addTagToAllSamples(QStringLiteral("t%1").arg(i));
    // Removal matches whole tags, and t4x, asked for after it, takes the place between t3 and t5.
    model.removeTagFromAllSamples("t4");
    model.addTagToAllSamples("t4x");
    waitIdle(model);
    const QList<QString> expected{"t0", "t1", "t2", "t3", "t4x", "t5", "t6", "t7", "t8", "t9"};
    EXPECT_EQ(stored(a)->tags, expected);
    EXPECT_EQ(stored(b)->tags, expected);
    // Ten adds, one removal and one more add; queued edits are not merged into fewer
    // notifications.
    EXPECT_EQ(notifications.size(), 12);
}

TEST_F(MultiSampleEditorTest, AnEmptySelectionWritesNothingButStillNotifies)
{
    // With no samples to write, the two edits must still run to their end, or a caller waiting for
    // the notification would wait for good.
    MultiSampleMetadataEditorState model({}, nullptr, store.get());
    EXPECT_EQ(model.countText(), "0 samples selected");
    model.addTagToAllSamples("x");
    model.removeTagFromAllSamples("x");
    waitIdle(model);
    EXPECT_EQ(notifications.size(), 2);
    EXPECT_TRUE(store->allTags().isEmpty());
}

TEST_F(MultiSampleEditorTest, SuggestionsLeaveOutCommonTagsAndAddToAllAtOnce)
{
    give(a, record({"bass", "basic"}));
    give(b, record({"bass"}));
    // A record for a path outside the selection: suggestions draw on the whole store, not just on
    // the samples shown.
    store->updateMetadata(record({"bassline"}), pathOf("elsewhere.wav"));
    MultiSampleMetadataEditorView view({a, b}, nullptr, store.get());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle(); }));
    // Typed in capitals, BAS matches three known tags. Of these bass is on both samples and left
    // out, while basic is on a alone and stays on offer.
    QTest::keyClicks(view.tagField(), "BAS");
    ASSERT_EQ(view.suggestionRow()->suggestions(), (QList<QString>{"basic", "bassline"}));
    view.suggestionRow()->buttons()[0]->click();
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle() && notifications.size() == 1; }));
    EXPECT_EQ(stored(b)->tags, (QList<QString>{"basic", "bass"}));
    EXPECT_FALSE(view.suggestionRow()->isVisibleTo(&view));

    // A tag removed from everyone is still offered until the known tags load again.
    view.model()->removeTagFromAllSamples("basic");
    ASSERT_TRUE(waitUntil([&] { return view.model()->isIdle() && notifications.size() == 2; }));
    // No record holds basic any more, but it is no longer common either, so the tags loaded
    // earlier still offer it.
    view.model()->setNewTag("basi");
    EXPECT_EQ(view.model()->filteredSuggestions(), QList<QString>{"basic"});
}

TEST_F(MultiSampleEditorTest, TagsSetElsewhereReachTheShownEditor)
{
    // The view is given this library, unlike the ones above, and the tags are set on the samples
    // without an edit or a store write.
    const SampleLibraryPtr library = listing({a, b});
    MultiSampleMetadataEditorView view({a, b}, library, store.get());
    view.show();
    EXPECT_FALSE(view.tagCloud()->isVisibleTo(&view));
    // After this line loop is partial. It takes the next one to make it common and bring up the
    // cloud.
    a->setMetadata(record({"loop"}));
    b->setMetadata(record({"loop"}));
    ASSERT_TRUE(waitUntil([&] { return view.tagCloud()->isVisibleTo(&view); }));
    EXPECT_EQ(view.tagCloud()->tags(), QList<QString>{"loop"});
}
