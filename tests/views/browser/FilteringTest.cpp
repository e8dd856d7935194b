#include "BrowserTestSupport.h"

#include "views/browser/filtering/HashedPaths.h"
#include "views/browser/filtering/SampleMatcher.h"
#include "support/LibrarySamples.h"

#include <QSignalSpy>


namespace filtering_test {
namespace {

using namespace browsertest;

QStringList names(const QList<SamplePtr>& samples)
{
    QStringList out;
    for (const SamplePtr& sample : samples)
        out << sample->name();
    out.sort();
    return out;
}

void tag(const SamplePtr& sample, const QStringList& tags, std::optional<qint64> rating = std::nullopt)
{
    SampleMetadata metadata;
    metadata.tags = tags;
    metadata.rating = rating;
    MetadataStore::shared().updateMetadata(metadata, sample->url());
}

// Samples of every standing, one per name.
class FilteringTest : public BrowserModelTest {
protected:
    MemoryLibrary lib{"/lib", {"Drums/kick one.wav", "Drums/snare.wav", "Drums/Deep/sub.wav", "Keys/cafe.wav",
                               "Keys/café.wav", "Keys/Soft/warn.wav", "Keys/long.wav", "Fx/rate.wav", "Fx/name.wav",
                               "Fx/broken.wav", "Fx/gone.wav", "Fx/noverdict.wav", "Fx/pending.wav", "Fx/muted.wav",
                               "Empty/", "Bank/info.txt"}};

    void SetUp() override
    {
        BrowserModelTest::SetUp();
        analysed(lib.sample("Drums/kick one.wav"), validVerdict());
        analysed(lib.sample("Drums/snare.wav"), validVerdict());
        analysed(lib.sample("Drums/Deep/sub.wav"), validVerdict());
        analysed(lib.sample("Keys/cafe.wav"), validVerdict());
        analysed(lib.sample("Keys/café.wav"), validVerdict());
        analysed(lib.sample("Keys/Soft/warn.wav"), warningsOnly());
        analysed(lib.sample("Keys/long.wav"), softTooLong());
        analysed(lib.sample("Fx/rate.wav"), needsConversion());
        analysed(lib.sample("Fx/name.wav"), badFilename());
        analysed(lib.sample("Fx/broken.wav"), unreadable());
        analysed(lib.sample("Fx/gone.wav"), missing());
        analysed(lib.sample("Fx/noverdict.wav"), std::nullopt);
        analysed(lib.sample("Fx/muted.wav"), needsConversion());
        lib.sample("Fx/muted.wav")->setIsIgnored(true);
        open(lib.library);
    }
};

// The hashes point into the paths: a copy, as a store's answer is copied on its way to the
// main thread, must find them after the answer it came from is gone.
TEST(HashedPathsTest, ACopyKeepsPathsAndTheirSampleHashesAfterTheOriginalGoes)
{
    auto original = std::make_unique<HashedPaths>(QSet<QString>{"/lib/a.wav", "/lib/Keys/café.wav"});
    const HashedPaths copy = *original;
    original.reset();
    QStringList seen;
    for (const HashedPaths::Hashed& each : copy.hashed()) {
        EXPECT_EQ(each.hash, Sample::urlHashOf(*each.path));
        seen << *each.path;
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"/lib/Keys/café.wav", "/lib/a.wav"}));
    EXPECT_TRUE(copy.contains("/lib/a.wav"));
}

TEST_F(FilteringTest, SearchAndStatusAdmitWhatTheRulesSay)
{
    struct Case {
        FilterStatus status;
        QString search;
        QStringList expected;
    };
    const QList<Case> cases{
        {FilterStatus::all, "", {"broken", "cafe", "café", "gone", "kick one", "long", "muted", "name", "noverdict",
                                 "pending", "rate", "snare", "sub", "warn"}},
        // Warnings and a soft length limit are still valid; an unanalysed sample is under All only.
        {FilterStatus::valid, "", {"cafe", "café", "kick one", "long", "snare", "sub", "warn"}},
        // A bad file name can be converted away; the ignored sample is filtered like the others.
        {FilterStatus::needsConversion, "", {"muted", "name", "rate"}},
        // An analysed sample without a verdict is invalid.
        {FilterStatus::invalid, "", {"broken", "gone", "noverdict"}},
        {FilterStatus::all, " ", {"kick one"}}, // a space is a search
        {FilterStatus::all, "wav", {}},         // the extension never matches
        {FilterStatus::all, "cafe", {"cafe"}},  // a plain letter is not the accented one
        {FilterStatus::all, "KICK", {"kick one"}},
        {FilterStatus::valid, "o", {"kick one", "long"}},
    };
    for (const Case& c : cases) {
        window.searchText.set(c.search);
        model->filter().setFilterStatus(c.status);
        EXPECT_EQ(names(model->filter().filteredSamples()), c.expected)
            << toString(c.status).toStdString() << " / '" << c.search.toStdString() << "'";
    }
}

TEST_F(FilteringTest, AFilteredTreeKeepsOnlyFoldersWithMatchesAndLeavesTheLibraryAlone)
{
    EXPECT_TRUE(shownRows().contains("Empty/"));
    EXPECT_TRUE(shownRows().contains("Bank/"));
    model->rowList().setExpandedFolderIDs({lib.item("Bank")->id(), lib.item("Drums")->id()});
    EXPECT_TRUE(shownRows().contains("  Bank/info.txt"));

    window.searchText.set("s");
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/snare.wav", "  Drums/Deep/"}));
    // The tree's folders are new nodes with the library's paths; the library's are untouched.
    const FileSystemItemPtr shownDrums = model->filter().filteredRootItems().first();
    EXPECT_EQ(shownDrums->id(), lib.item("Drums")->id());
    EXPECT_NE(shownDrums, lib.item("Drums"));
    EXPECT_EQ(shownDrums->name(), "Drums");
    EXPECT_TRUE(shownDrums->isFolder());
    EXPECT_EQ(lib.item("Drums")->children()->size(), 3);

    window.searchText.set("");
    EXPECT_EQ(model->filter().filteredRootItems(), lib.library->rootItems());
}

// The narrowed tree is read from a table made once per tree: a folder whose files change (an
// import, a delete, a rename) must be seen under the search and the tags alike.
TEST_F(FilteringTest, ANarrowedTreeFollowsAFolderWhoseFilesChange)
{
    const SamplePtr shaker = Sample::create("/lib/Drums/shaker.wav", QString("/lib"));
    tag(shaker, {"dark"});
    tag(lib.sample("Drums/snare.wav"), {"dark"});
    model->rowList().setExpandedFolderIDs({lib.item("Drums")->id()});
    window.searchText.set("s");
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/snare.wav", "  Drums/Deep/"}));
    window.searchText.set("");
    window.sampleFilters.set({{"dark"}, {}, {}});
    settleLoads();
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/snare.wav"}));

    // The snare goes, the shaker comes.
    const FileSystemItemPtr drums = lib.item("Drums");
    drums->setChildren(QList<FileSystemItemPtr>{lib.item("Drums/kick one.wav"), FileSystemItem::create(shaker),
                                                lib.item("Drums/Deep")});
    settle();
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/shaker.wav"}));
    window.sampleFilters.set({});
    settleLoads();
    window.searchText.set("s");
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/shaker.wav", "  Drums/Deep/"}));
}

// Rows of the whole tree come from the filters' table once it is made: back from a status they
// must be the rows a fresh walk of the nodes gives (same nodes, depths, parents), through open and
// closed folders, with the selection still shown.
TEST_F(FilteringTest, RowsBackFromAStatusAreThoseOfAFreshBuild)
{
    struct Shown {
        const FileSystemItem* node;
        int depth;
        int parent;
        bool operator==(const Shown&) const = default;
    };
    const auto rowsOf = [](SampleBrowserState& state) {
        std::vector<Shown> out;
        for (const BrowserRow& row : state.rowList().rows())
            out.push_back({row.item().get(), row.depth, row.parent});
        return out;
    };
    const SamplePtr sub = lib.sample("Drums/Deep/sub.wav");
    window.selectedSampleIDs.set({sub->id()});
    const QList<QStringList> openings{
        {"Drums", "Drums/Deep", "Keys"},
        {"Drums/Deep", "Keys", "Keys/Soft", "Fx"}, // a closed folder's open folder stays hidden
        {"Bank", "Empty", "Keys/Soft"},
        {},
    };
    for (const QStringList& opening : openings) {
        QSet<QString> ids;
        for (const QString& folder : opening)
            ids.insert(lib.item(folder)->id());
        model->rowList().setExpandedFolderIDs(ids);
        model->filter().setFilterStatus(FilterStatus::needsConversion);
        shownRows(); // as the list reads them
        model->filter().setFilterStatus(FilterStatus::all);
        ASSERT_NE(model->filter().treeLayout().table, nullptr) << opening.join(',').toStdString();

        SampleBrowserState fresh(window.arguments(player.get()));
        fresh.rowList().setExpandedFolderIDs(ids);
        EXPECT_EQ(rowsOf(*model), rowsOf(fresh)) << opening.join(',').toStdString();
        EXPECT_EQ(shownRows().size(), fresh.rowList().rows().size());
        const int subRow = row("Drums/Deep/sub.wav");
        EXPECT_EQ(subRow >= 0, ids.contains(lib.item("Drums")->id()) && ids.contains(lib.item("Drums/Deep")->id()));
        if (subRow >= 0) {
            EXPECT_TRUE(model->selection().isSampleSelected(subRow));
        }
    }
}

// A narrowed tree's rows are laid out from the table and what the filter kept: they must be the
// rows a walk of the narrowed nodes through the open folders gives (the same nodes, the folders
// made for the narrowing, depths and parents), for a status, a tag and a search, whatever is open.
TEST_F(FilteringTest, RowsOfANarrowedTreeAreThoseOfAWalkOfItsNodes)
{
    struct Shown {
        const FileSystemItem* node;
        int depth;
        int parent;
        bool operator==(const Shown&) const = default;
    };
    const auto walk = [&](const QList<FileSystemItemPtr>& items, int depth, int parent, std::vector<Shown>& out,
                          const auto& self) -> void {
        for (const FileSystemItemPtr& item : items) {
            const int index = int(out.size());
            out.push_back({item.get(), depth, parent});
            if (item->isFolder() && item->children() && model->rowList().expandedFolderIDs().contains(item->id()))
                self(*item->children(), depth + 1, index, out, self);
        }
    };
    tag(lib.sample("Drums/Deep/sub.wav"), {"dark"});
    tag(lib.sample("Keys/Soft/warn.wav"), {"dark"});
    tag(lib.sample("Fx/rate.wav"), {"dark"});
    const QList<QStringList> openings{
        {"Drums", "Drums/Deep", "Keys", "Keys/Soft", "Fx"},
        {"Drums/Deep", "Keys", "Keys/Soft", "Fx"}, // a kept folder inside a closed one
        {"Keys", "Fx"},
        {},
    };
    const auto byStatus = [&](bool on) { model->filter().setFilterStatus(on ? FilterStatus::valid : FilterStatus::all); };
    const auto byTag = [&](bool on) {
        window.sampleFilters.set(on ? SampleFilters{{"dark"}, {}, {}} : SampleFilters{});
        settleLoads();
    };
    const auto bySearch = [&](bool on) { window.searchText.set(on ? QStringLiteral("a") : QString()); };
    const QList<std::pair<const char*, std::function<void(bool)>>> narrowings{
        {"status", byStatus}, {"tag", byTag}, {"search", bySearch}};
    for (const auto& [name, narrow] : narrowings) {
        narrow(true);
        for (const QStringList& opening : openings) {
            QSet<QString> ids;
            for (const QString& folder : opening)
                ids.insert(lib.item(folder)->id());
            model->rowList().setExpandedFolderIDs(ids);
            const QString where = QStringLiteral("%1 %2").arg(name, opening.join(','));
            ASSERT_NE(model->filter().treeLayout().kept, nullptr) << where.toStdString();
            std::vector<Shown> walked;
            walk(model->filter().filteredRootItems(), 0, -1, walked, walk);
            std::vector<Shown> shown;
            for (const BrowserRow& row : model->rowList().rows())
                shown.push_back({row.item().get(), row.depth, row.parent});
            EXPECT_EQ(shown, walked) << where.toStdString();
            EXPECT_FALSE(walked.empty()) << where.toStdString();
        }
        narrow(false);
    }
}

// The status filter reads statuses kept with its table: a sample judged again must be seen the
// next time the tree is narrowed.
TEST_F(FilteringTest, AStatusFilterSeesASampleJudgedAgain)
{
    model->rowList().setExpandedFolderIDs({lib.item("Drums")->id(), lib.item("Fx")->id()});
    model->filter().setFilterStatus(FilterStatus::needsConversion);
    EXPECT_EQ(shownRows(), (QStringList{"Fx/", "  Fx/rate.wav", "  Fx/name.wav", "  Fx/muted.wav"}));
    analysed(lib.sample("Drums/snare.wav"), needsConversion());
    analysed(lib.sample("Fx/rate.wav"), validVerdict());
    model->filter().setFilterStatus(FilterStatus::invalid);
    model->filter().setFilterStatus(FilterStatus::needsConversion);
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/snare.wav", "Fx/", "  Fx/name.wav", "  Fx/muted.wav"}));
}

TEST_F(FilteringTest, TagsJoinWithinAndNarrowAcrossCategoriesInTreeAndFlatListAlike)
{
    tag(lib.sample("Drums/kick one.wav"), {"punchy"}, 5);
    tag(lib.sample("Drums/snare.wav"), {"dark"}, 3);
    tag(lib.sample("Keys/cafe.wav"), {"punchy", "dark"});
    tag(lib.sample("Fx/rate.wav"), {}, 5);

    window.sampleFilters.set({{"punchy", "dark"}, {}, {}});
    settleLoads();
    EXPECT_EQ(names(model->filter().filteredSamples()), (QStringList{"cafe", "kick one", "snare"}));

    window.sampleFilters.set({{"punchy"}, {5}, {}});
    settleLoads();
    EXPECT_EQ(names(model->filter().filteredSamples()), (QStringList{"kick one"}));

    // The sidebar's browse filter and a rating chosen in the bar: both must hold.
    window.sampleFilters.set({{}, {5}, {}});
    window.browseFilter.set(BrowseFilter::tag("punchy"));
    settleLoads();
    EXPECT_EQ(names(model->filter().filteredSamples()), (QStringList{"kick one"}));
    model->rowList().setExpandedFolderIDs({lib.item("Drums")->id(), lib.item("Fx")->id()});
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/kick one.wav"}));
}

// The list reads its rows whenever the content changes, also while a filter loads (none then):
// the rows must follow when the paths arrive.
TEST_F(FilteringTest, RowsReadWhileAFilterLoadsFollowWhenItsPathsArrive)
{
    tag(lib.sample("Drums/snare.wav"), {"dark"});
    tag(lib.sample("Keys/cafe.wav"), {"dark"});
    QObject::connect(model.get(), &SampleBrowserState::contentChanged, model.get(), [this] { model->rowList().rows(); });
    model->filter().setHideFolders(true);
    for (const bool fromSidebar : {false, true}) {
        PoolHold hold;
        window.sampleFilters.set({});
        if (fromSidebar)
            window.browseFilter.set(BrowseFilter::tag("dark"));
        else
            window.sampleFilters.set({{"dark"}, {}, {}});
        EXPECT_TRUE(model->rowList().rows().isEmpty());
        hold.release();
        settleLoads();
        QStringList shown;
        for (const BrowserRow& row : model->rowList().rows())
            shown << row.sample()->name();
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"cafe", "snare"})) << (fromSidebar ? "sidebar tag" : "bar tag");
    }
}

TEST_F(FilteringTest, PitchesComeFromTheStoredNotes)
{
    MetadataStore::shared().setPitchNote(QStringLiteral("C#"), lib.sample("Drums/snare.wav")->url());
    MetadataStore::shared().setPitchNote(QStringLiteral("D"), lib.sample("Keys/long.wav")->url());
    window.sampleFilters.set({{}, {}, {"C#"}});
    settleLoads();
    EXPECT_EQ(names(model->filter().filteredSamples()), (QStringList{"snare"}));
    window.browseFilter.set(BrowseFilter::pitch("E"));
    settleLoads();
    EXPECT_TRUE(model->filter().filteredSamples().isEmpty());
}

TEST_F(FilteringTest, SwitchingTheBrowseFilterShowsLoadingUntilItsPathsArriveAndNoneEmptiesAtOnce)
{
    tag(lib.sample("Drums/snare.wav"), {"dark"});
    PoolHold hold;
    window.browseFilter.set(BrowseFilter::tag("dark"));
    EXPECT_TRUE(model->filterLoads().isLoadingBrowseFilter());
    EXPECT_EQ(model->content(), SampleBrowserState::Content::loading);
    hold.release();
    settleLoads();
    EXPECT_EQ(names(model->filterLoads().cachedBrowseFilterSamples()), QStringList{"snare"});

    window.browseFilter.set(BrowseFilter::none());
    EXPECT_FALSE(model->filterLoads().isLoadingBrowseFilter());
    EXPECT_TRUE(model->filterLoads().browseFilterPaths().isEmpty());
    EXPECT_TRUE(model->filterLoads().cachedBrowseFilterSamples().isEmpty());
}

TEST_F(FilteringTest, ALoadOvertakenByANewerOneNeverPublishes)
{
    tag(lib.sample("Drums/snare.wav"), {"dark"});
    tag(lib.sample("Keys/cafe.wav"), {"bright"});
    // Both queries wait behind a task the test holds, then run one after the other.
    PoolHold hold;

    QStringList seen;
    QObject::connect(model.get(), &SampleBrowserState::contentChanged, model.get(),
                     [&] { seen << names(model->filterLoads().cachedBrowseFilterSamples()).join(","); });
    window.browseFilter.set(BrowseFilter::tag("dark"));
    window.browseFilter.set(BrowseFilter::tag("bright"));
    hold.release();
    settleLoads();

    EXPECT_FALSE(seen.contains("snare"));
    EXPECT_EQ(names(model->filterLoads().cachedBrowseFilterSamples()), QStringList{"cafe"});
}

TEST_F(FilteringTest, AfterALibrarySwitchTheFlatListShowsTheNewLibrarysSamples)
{
    MemoryLibrary other("/other", {"one.wav", "Sub/two.wav"});
    tag(lib.sample("Drums/snare.wav"), {"dark"});
    tag(other.sample("Sub/two.wav"), {"dark"});
    model->filter().setHideFolders(true);
    window.sampleFilters.set({{"dark"}, {}, {}});
    settleLoads();
    ASSERT_EQ(model->content(), SampleBrowserState::Content::flatList);
    EXPECT_EQ(names(model->filter().filteredSamples()), QStringList{"snare"});

    window.library.set(other.library);
    // The previous library's samples are gone at once, not only once the new load is in.
    for (const BrowserRow& row : model->rowList().rows())
        EXPECT_NE(row.sample(), lib.sample("Drums/snare.wav"));
    settleLoads();
    EXPECT_EQ(names(model->filter().filteredSamples()), QStringList{"two"});
    ASSERT_EQ(model->rowList().rows().size(), 1);
    EXPECT_EQ(model->rowList().rows().first().sample(), other.sample("Sub/two.wav"));
}

TEST_F(FilteringTest, TwoSamplesWithOnePathCountOnceAndTheFirstStandsForIt)
{
    const SamplePtr first = lib.sample("Drums/snare.wav");
    const SamplePtr twin = Sample::create(first->url(), lib.library->url(), 1000);
    setJoinedSamples(*lib.library, QList<SamplePtr>(lib.library->samples()) << twin);
    tag(first, {"dark"});
    settle();
    window.browseFilter.set(BrowseFilter::tag("dark"));
    settleLoads();
    ASSERT_EQ(model->filterLoads().cachedBrowseFilterSamples().size(), 1);
    EXPECT_EQ(model->filterLoads().cachedBrowseFilterSamples().first(), first);
}

TEST_F(FilteringTest, TypingOpensFoldersOnce150msAfterTheLastKeystroke)
{
    QSignalSpy opened(&model->rowList(), &BrowserRowList::expandedFolderIDsChanged);
    window.searchText.set("s");
    window.searchText.set("su");
    EXPECT_EQ(shownRows(), (QStringList{"Drums/"})); // the list follows every keystroke
    window.searchText.set("sub");
    ASSERT_EQ(pending.size(), 3);
    EXPECT_TRUE(std::all_of(pending.cbegin(), pending.cend(), [](const auto& p) { return p.first == 150; }));
    runPending();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(model->filter().debouncedSearchText(), "sub");
    EXPECT_EQ(model->rowList().expandedFolderIDs(), (QSet<QString>{lib.item("Drums")->id(), lib.item("Drums/Deep")->id()}));
    EXPECT_EQ(shownRows(), (QStringList{"Drums/", "  Drums/Deep/", "    Drums/Deep/sub.wav"}));

    // Cleared within the 150 ms: nothing more opens, and what the search opened stays open.
    window.searchText.set("warn");
    window.searchText.set("");
    runPending();
    EXPECT_EQ(model->filter().debouncedSearchText(), "");
    EXPECT_EQ(model->rowList().expandedFolderIDs(), (QSet<QString>{lib.item("Drums")->id(), lib.item("Drums/Deep")->id()}));
}

TEST_F(FilteringTest, NoFolderOpensForASearchUnderAFilterOrWhileScanning)
{
    tag(lib.sample("Drums/Deep/sub.wav"), {"low"});
    window.sampleFilters.set({{"low"}, {}, {}});
    settleLoads();
    window.searchText.set("sub");
    runPending();
    EXPECT_TRUE(model->rowList().expandedFolderIDs().isEmpty());

    window.sampleFilters.set({});
    settleLoads();
    lib.library->setIsScanning(true);
    settle();
    window.searchText.set("su");
    runPending();
    EXPECT_TRUE(model->rowList().expandedFolderIDs().isEmpty());
    EXPECT_TRUE(model->filter().filteredRootItems().isEmpty());
    EXPECT_TRUE(model->filter().filteredSamples().isEmpty());
}

TEST_F(FilteringTest, ASidebarFolderNarrowsTheTreeButNotTheFlatList)
{
    window.sidebarRootFolder.set(lib.item("Drums"));
    window.searchText.set("e");
    EXPECT_EQ(shownRows(), (QStringList{"Drums/kick one.wav", "Drums/snare.wav"}));
    model->filter().setHideFolders(true);
    EXPECT_EQ(model->content(), SampleBrowserState::Content::flatList);
    EXPECT_EQ(model->rowList().rows().size(), 10);
}

} // namespace

} // namespace filtering_test
