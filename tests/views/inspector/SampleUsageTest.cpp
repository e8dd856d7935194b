/*
 * Checks how a sample's relationships are found, named and listed: which library a path is shown
 * under, how a label fits a name into its width, and what the usage tab makes of the derivations
 * in the store. The fixture records one original with two derived paths, one of them without a
 * file, and the tab is opened from either end. Showing the tab or giving it another sample starts
 * a load, so the tests wait for its end before they read rows.
 */
#include "InspectorTestSupport.h"

#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/LineLimitedLabel.h"
#include "views/inspector/sample/RelationshipInfo.h"
#include "views/inspector/sample/SampleUsageState.h"
#include "views/inspector/sample/SampleUsageTabView.h"

#include <QLabel>
#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace managertest;

TEST(RelationshipInfoTest, ALibraryHoldsItsFolderAndWhatIsBelowItOnly)
{
    // The second root begins with the same characters as the first without lying inside it, and
    // the third contains both.
    auto drums = SampleLibrary::create("/M/Drums", QStringLiteral("Drums"), BuiltInModule::generic);
    auto extra = SampleLibrary::create("/M/DrumsExtra", QStringLiteral("Extra"), BuiltInModule::generic);
    auto outer = SampleLibrary::create("/M", QStringLiteral("Everything"), BuiltInModule::generic);
    // path, libraries in the manager's order, location shown
    const QList<std::tuple<QString, QList<SampleLibraryPtr>, QString>> cases{
        {"/M/Drums/Snare.wav", {drums}, "Drums: /Snare.wav"},
        {"/M/Drums/Kits/Snare.wav", {drums}, "Drums: /Kits/Snare.wav"},
        {"/M/DrumsExtra/k.wav", {drums}, "DrumsExtra/k.wav"},
        {"/M/DrumsExtra/k.wav", {drums, extra}, "Extra: /k.wav"},
        {"/M/Drums/Snare.wav", {outer, drums}, "Everything: /Drums/Snare.wav"}, // first in the list wins
        {"/M/Drums/Snare.wav", {drums, outer}, "Drums: /Snare.wav"},
        {"/Volumes/Card/Kits/Snare.wav", {drums, outer}, "Kits/Snare.wav"},
        {"/Volumes/Card/Kits/Snare.wav", {}, "Kits/Snare.wav"},
    };
    for (const auto& [path, libraries, location] : cases) {
        const RelationshipInfo info = RelationshipInfo::make(path, true, libraries);
        EXPECT_EQ(info.locationText(), location) << path.toStdString();
        EXPECT_EQ(info.fileName(), QFileInfo(path).fileName());
    }
    // Equal arguments still give different ids, so an id can't be used to find a path again.
    EXPECT_NE(RelationshipInfo::make("/a.wav", true, {}).id, RelationshipInfo::make("/a.wav", true, {}).id);
}

// A name given exactly the width its label asked for is shown whole, at any font size: the
// label's finer layout must not cut what its size hint measured as fitting. One point less
// and it is cut, with an ellipsis.
TEST(LineLimitedLabelTest, ANameAsWideAsItsLabelShowsWhole)
{
    for (const int maxLines : {1, 2}) {
        for (const QString name : {"tone-2.wav", "tone-4.wav", "Snare.wav", "kick 01.aif", "Card: /Kits/Snare.wav"}) {
            // Sizes such as 7.5 and 8.55 are included because text widths there seldom come out as
            // whole pixels.
            for (const double points : {7.0, 7.5, 8.0, 8.55, 9.0, 11.0, 12.0}) {
                LineLimitedLabel label(maxLines);
                QFont font = label.font();
                font.setPointSizeF(points);
                label.setFont(font);
                label.setText(name);
                // Asked for after font and text are set, since the hint depends on both.
                const int width = label.sizeHint().width();
                EXPECT_EQ(label.lines(width), QStringList{name}) << name.toStdString() << " at " << points;
                const QStringList narrower = label.lines(width - 1);
                // With one line allowed the text has to end in an ellipsis. With two it may wrap
                // instead, so two lines pass as well.
                EXPECT_TRUE(narrower.join("").endsWith(u'…') || narrower.size() == 2)
                    << name.toStdString() << " at " << points;
            }
        }
    }
}

namespace {

class SampleUsageTest : public MetadataTest {
protected:
    TestManager manager;
    SampleLibraryPtr drums = collection(sandbox.path("Drums"));
    SampleLibraryPtr card = collection(sandbox.path("Card"));
    QString snarePath = sandbox.path("Drums/Snare.wav");
    QString copyPath = sandbox.path("Card/Kits/Snare.wav");
    // Recorded as derived but not created in SetUp(), so its row has to say Missing.
    QString gonePath = sandbox.path("Card/Old/Snare.wav");

    void SetUp() override
    {
        touch(snarePath);
        touch(copyPath);
        manager.setLibraries({drums, card});
        // The source comes first, then the file derived from it. The same record serves both
        // views: the original lists its copies, the copy its source.
        store->recordDerivation(snarePath, copyPath);
        store->recordDerivation(snarePath, gonePath);
    }

    // A row carries either a jump button or a missing label. The label is read just when there is
    // no button, and the row must have it then.
    QStringList shown(const SampleUsageTabView& tab)
    {
        QStringList out;
        for (RelationshipRow* row : tab.rows())
            out << row->nameLabel()->text() + " | " + row->locationLabel()->text() + " | "
                    + (row->jumpButton() ? "jump" : row->missingLabel()->text());
        return out;
    }
};

} // namespace

TEST_F(SampleUsageTest, SourceAndDerivedFilesAreListedWithTheirLibrariesAndExistence)
{
    QStringList jumps;
    SampleUsageTabView original(Sample::create(snarePath, drums->url()), &manager,
                                [&](const QString& path) { jumps << path; }, store.get());
    original.resize(250, 260);
    // Held, so that the read cannot end before the loading row is looked at.
    auto held = holdStore();
    original.show();
    EXPECT_TRUE(original.loadingRow()->isVisibleTo(&original));
    held->set_value();
    ASSERT_TRUE(waitUntil([&] { return !original.model()->isLoading(); }));
    EXPECT_FALSE(original.loadingRow()->isVisibleTo(&original));
    // The original is derived from nothing, so it has the used-in section alone. For the copy
    // further down it is the other way round.
    EXPECT_FALSE(original.sourceSection()->isVisibleTo(&original));
    ASSERT_TRUE(original.usedInSection()->isVisibleTo(&original));
    EXPECT_EQ(shown(original), QStringList({"Snare.wav | Card: /Kits/Snare.wav | jump",
                                            "Snare.wav | Card: /Old/Snare.wav | Missing"}));
    // The callback gets the full path of the related file, not the location text shown in the row.
    original.rows()[0]->jumpButton()->click();
    EXPECT_EQ(jumps, QStringList{copyPath});
    EXPECT_EQ(original.rows()[0]->jumpButton()->toolTip(), "Jump to this sample");
    saveRender(original, "usage-tab");

    SampleUsageTabView copy(Sample::create(copyPath, card->url()), &manager, {}, store.get());
    copy.show();
    ASSERT_TRUE(waitUntil([&] { return !copy.model()->isLoading(); }));
    EXPECT_TRUE(copy.sourceSection()->isVisibleTo(&copy));
    EXPECT_FALSE(copy.usedInSection()->isVisibleTo(&copy));
    EXPECT_EQ(shown(copy), QStringList({"Snare.wav | Drums: /Snare.wav | jump"}));
    copy.rows()[0]->jumpButton()->click(); // no callback: nothing happens

    // Without a manager, locations are the parent folder and the file name.
    SampleUsageTabView lonely(Sample::create(copyPath, card->url()), nullptr, {}, store.get());
    lonely.show();
    ASSERT_TRUE(waitUntil([&] { return !lonely.model()->isLoading(); }));
    EXPECT_EQ(shown(lonely), QStringList({"Snare.wav | Drums/Snare.wav | jump"}));
}

TEST_F(SampleUsageTest, ASampleWithoutRelationshipsSaysSoAndALateLoadIsDropped)
{
    // SetUp() records no derivation for this path, so a finished load leaves both lists empty and
    // the empty state appears.
    const SamplePtr plain = Sample::create(sandbox.path("Drums/Kick.wav"), drums->url());
    SampleUsageTabView tab(plain, &manager, {}, store.get());
    tab.resize(250, 160);
    tab.show();
    ASSERT_TRUE(waitUntil([&] { return !tab.model()->isLoading(); }));
    EXPECT_TRUE(tab.emptyState()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.rows().isEmpty());
    saveRender(tab, "usage-tab-empty");

    // Two loads in flight: only the newer one's result is shown.
    tab.setSample(Sample::create(snarePath, drums->url()));
    tab.setSample(plain);
    ASSERT_TRUE(waitUntil([&] { return !tab.model()->isLoading(); }));
    // Gives a late result one more turn of the event loop to arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab.emptyState()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.model()->derivedInfo().isEmpty());
}
