/*
 * Covers the filter bar: the chips that sum up the chosen filters, the menus that offer values,
 * the clear button and the commands that select samples. The chips and menus are derived from
 * window fields such as sampleFilters and tagCounts, and toggling a menu value writes back to
 * those fields. The select commands work on the list currently shown, so search text and scanning
 * change their result. The fixture gives five of its six samples different verdicts before opening
 * the library.
 */
#include "BrowserTestSupport.h"

namespace {

using namespace browsertest;
using Chip = FilterChips::Chip;
using MenuItem = FilterChips::MenuItem;

class FilterBarTest : public BrowserModelTest {
protected:
    MemoryLibrary lib{"/lib", {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"}};

    void SetUp() override
    {
        BrowserModelTest::SetUp();
        analysed(lib.sample("a.wav"), validVerdict());
        analysed(lib.sample("b.wav"), warningsOnly());
        // Both issues can be fixed by converting, so this sample counts as convertible.
        analysed(lib.sample("c.wav"), SampleValidation({ValidationIssue::wrongBitDepth(24, 16),
                                                        ValidationIssue::wrongFormat("aif", {"wav"})}));
        // Mixes an issue that conversion fixes with one that it cannot, which is enough to keep
        // the sample out of the convertible ones.
        analysed(lib.sample("d.wav"), SampleValidation({ValidationIssue::wrongSampleRate(48000, 44100),
                                                        ValidationIssue::unreadable("bad")}));
        analysed(lib.sample("e.wav"), needsConversion());
        open(lib.library);
    }

    // Names of the selected samples, without extension. It walks the library's list because the
    // selection is a set with no fixed order, so the result can be compared with a plain list.
    QStringList selected() const
    {
        QStringList out;
        for (const SamplePtr& sample : lib.library->samples())
            if (window.selectedSampleIDs.value.contains(sample->id()))
                out << sample->name();
        return out;
    }
};

TEST_F(FilterBarTest, ChipsShowWhatIsChosen)
{
    EXPECT_EQ(model->chips().statusChip(), (Chip{"circle.lefthalf.filled", "Status", 0, false}));
    EXPECT_EQ(model->chips().tagsChip(), (Chip{"tag", "Tags", 0, false}));
    EXPECT_EQ(model->chips().ratingChip(), (Chip{"star", "Rating", 0, false}));
    EXPECT_EQ(model->chips().pitchChip(), (Chip{"music.note", "Pitch", 0, false}));
    EXPECT_FALSE(model->filter().showsHideFoldersToggle());
    EXPECT_FALSE(model->filter().showsClearButton());

    model->filter().setFilterStatus(FilterStatus::invalid);
    EXPECT_EQ(model->chips().statusChip(), (Chip{"circle.lefthalf.filled", "Invalid", 0, true}));
    EXPECT_TRUE(model->filter().showsClearButton());
    EXPECT_FALSE(model->filter().showsHideFoldersToggle());

    // The three parts are tags, ratings and pitches, in that order.
    window.sampleFilters.set({{"dark", "loud"}, {3, 5}, {}});
    EXPECT_EQ(model->chips().tagsChip(), (Chip{"tag", "Tags", 2, true}));
    // The tags chip gives a count, but the rating chip spells out its values, highest first, and
    // leaves the count at 0.
    EXPECT_EQ(model->chips().ratingChip(), (Chip{"star", QString::fromUtf8("★★★★★, ★★★"), 0, true}));
    EXPECT_TRUE(model->filter().showsHideFoldersToggle());
}

TEST_F(FilterBarTest, ClearEmptiesTheBarsFiltersButNotTheSidebarsOrTheFolderSetting)
{
    window.browseFilter.set(BrowseFilter::tag("dark"));
    // A filter from the sidebar is enough to offer the folder setting, but not the clear button,
    // since clearing leaves that filter in place.
    EXPECT_TRUE(model->filter().showsHideFoldersToggle());
    EXPECT_FALSE(model->filter().showsClearButton());

    window.sampleFilters.set({{"x"}, {}, {"C"}});
    model->filter().setFilterStatus(FilterStatus::valid);
    window.searchText.set("kick");
    model->filter().setHideFolders(true);
    model->filter().clearAllFilters();
    EXPECT_EQ(window.sampleFilters.value, SampleFilters{});
    EXPECT_EQ(model->filter().filterStatus(), FilterStatus::all);
    EXPECT_EQ(window.searchText.value, "");
    // The delayed copy of the search text is emptied together with the text itself, without
    // waiting for the delay; running what is pending must not bring "kick" back.
    EXPECT_EQ(model->filter().debouncedSearchText(), "");
    EXPECT_EQ(window.browseFilter.value, BrowseFilter::tag("dark"));
    EXPECT_TRUE(model->filter().hideFolders());
    runPending();
    EXPECT_EQ(model->filter().debouncedSearchText(), ""); // no folders open later for the cleared text
}

TEST_F(FilterBarTest, MenusListTheOfferedValuesWithTheirCounts)
{
    window.sampleFilters.set({{"stale"}, {}, {}});
    EXPECT_TRUE(model->chips().tagMenuItems().isEmpty()); // "No tags available", even with a tag chosen

    window.availableTags.set({"dark", "loud"});
    window.tagCounts.set({{"dark", 12}});
    window.sampleFilters.set({{"loud"}, {}, {}});
    // "loud" has no entry in the counts and is listed with 0 instead of being left out.
    EXPECT_EQ(model->chips().tagMenuItems(), (QList<MenuItem>{{"dark", "12", false}, {"loud", "0", true}}));
    // The choice goes from {loud} to {dark, loud} and then to {dark}: toggling adds a missing tag
    // and removes a chosen one.
    model->chips().toggleTag("dark");
    model->chips().toggleTag("loud");
    EXPECT_EQ(window.sampleFilters.value.selectedTags, QSet<QString>{"dark"});

    window.availableRatings.set({3, 5, 1});
    window.ratingCounts.set({{5, 2}, {3, 7}});
    // Offered as 3, 5, 1 but listed from highest to lowest.
    EXPECT_EQ(model->chips().ratingMenuValues(), (QList<qint64>{5, 3, 1}));
    EXPECT_EQ(model->chips().ratingMenuItems().first(), (MenuItem{QString::fromUtf8("★★★★★"), "2", false}));

    EXPECT_TRUE(model->chips().pitchMenuItems().isEmpty());
    window.pitchCounts.set({{"G", 4}, {"C#", 1}, {"A", 0}});
    // Pitches have no separate list of offers: the values come from the counts, sorted, and "A" is
    // dropped because its count is 0.
    EXPECT_EQ(model->chips().pitchMenuValues(), (QList<QString>{"C#", "G"}));
}

TEST_F(FilterBarTest, SelectCommandsReplaceTheSelectionFromTheListShown)
{
    // f.wav is selected beforehand so that the next check proves the old selection is replaced,
    // not added to.
    window.selectedSampleIDs.set({lib.sample("f.wav")->id()});
    model->filter().selectValid();
    EXPECT_EQ(selected(), (QStringList{"a", "b"})); // a warning is valid; f is not analysed
    model->filter().selectConvertible();
    EXPECT_EQ(selected(), (QStringList{"c", "e"})); // d also has an error conversion cannot fix
    model->filter().selectAll();
    EXPECT_EQ(selected().size(), 6);
    // Only the sample named "a" matches, as the "a" in the ".wav" of the others does not count;
    // selecting everything is then limited to that one row.
    window.searchText.set("a");
    model->filter().selectAll();
    EXPECT_EQ(selected(), QStringList{"a"});
    model->filter().selectNone();
    EXPECT_TRUE(selected().isEmpty());

    window.searchText.set("");
    lib.library->setIsScanning(true);
    // The selection is already empty here, and during a scan these commands must leave it so,
    // although the library still holds its six samples.
    for (const auto& command : {&BrowserFilter::selectAll, &BrowserFilter::selectValid,
                                &BrowserFilter::selectConvertible}) {
        (model->filter().*command)();
        EXPECT_TRUE(selected().isEmpty());
    }
}

} // namespace
