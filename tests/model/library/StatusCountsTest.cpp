/*
 * Checks how samples are tallied into badge counts and folder contents, from a plain list and from
 * a folder tree. Small builders make a sample, put it into a chosen state and wrap it in folder
 * items, and the tests compare the tallies with literal values. A state is a function run on the
 * new sample, so two states combine by calling one after the other.
 */
#include "model/library/StatusCounts.h"

#include "model/library/FolderCounts.h"
#include "model/validation/SampleValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace status_counts_test {
namespace {

using Issue = ValidationIssue;
using State = std::function<void(Sample&)>;

// Sets the validation and the analysed flag together, because a sample with only one of the two is
// counted differently. The issues are captured by value, so the returned state can outlive the
// call.
State analysed(QList<ValidationIssue> issues)
{
    return [issues](Sample& sample) {
        sample.setValidation(SampleValidation(issues));
        sample.setIsAnalyzed(true);
    };
}

SamplePtr sample(const QString& path, const State& state = {})
{
    SamplePtr result = Sample::create(path);
    // An empty state leaves the sample as created; calling an empty std::function would throw.
    if (state)
        state(*result);
    return result;
}

FileSystemItemPtr folder(const QString& path, const QList<FileSystemItemPtr>& children)
{
    FileSystemItemPtr item = FileSystemItem::create(path, true);
    item->setChildren(children);
    return item;
}

// The badges count a sample by its standing; a folder's contents by its verdict alone, ignored
// or not, analysed or not.
TEST(StatusCountsTest, CountsEachSampleOnceByItsStanding)
{
    // The four badge counts are, in order: passing, convertible, failing and not yet analysed. The
    // contents are all samples, those that pass and those that are convertible, so an ignored
    // sample has zero badges but still a contents count of 1.
    struct Case {
        const char* what;
        State state;
        StatusCounts expected;
        FolderContents contents;
    };
    const State ignored = [](Sample& s) { s.setIsIgnored(true); };
    const std::vector<Case> cases{
        {"not analysed", {}, {0, 0, 0, 1}, {1, 0, 0}},
        {"validated, analysis unfinished", [](Sample& s) { s.setValidation(SampleValidation()); }, {0, 0, 0, 1},
         {1, 1, 0}},
        {"ignored, not analysed", ignored, {}, {1, 0, 0}},
        {"ignored and invalid",
         [&](Sample& s) {
             analysed({Issue::unreadable("bad")})(s);
             ignored(s);
         },
         {},
         {1, 0, 0}},
        {"ignored and convertible",
         [&](Sample& s) {
             analysed({Issue::wrongBitDepth(24, 16)})(s);
             ignored(s);
         },
         {},
         {1, 0, 1}},
        {"analysed without validation", [](Sample& s) { s.setIsAnalyzed(true); }, {0, 0, 1, 0}, {1, 0, 0}},
        {"no issues", analysed({}), {1, 0, 0, 0}, {1, 1, 0}},
        {"only warnings", analysed({Issue::nonZeroStart(0.3f), Issue::nonZeroEnd(0.2f), Issue::tooLong(9, 5, false)}),
         {1, 0, 0, 0}, {1, 1, 0}},
        {"hard length limit", analysed({Issue::tooLong(9, 5, true)}), {0, 0, 1, 0}, {1, 0, 0}},
        {"convertible errors", analysed({Issue::wrongSampleRate(44100, 48000), Issue::wrongBitDepth(24, 16)}),
         {0, 1, 0, 0}, {1, 0, 1}},
        {"convertible and unreadable", analysed({Issue::wrongSampleRate(44100, 48000), Issue::unreadable("x")}),
         {0, 0, 1, 0}, {1, 0, 0}},
        {"missing file", analysed({Issue::fileNotFound()}), {0, 0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        const SamplePtr s = sample("/F/s.wav", c.state);
        EXPECT_EQ(FolderCounts().ofSamples({s}), c.expected) << c.what;
        // The same sample is counted again as a folder's only child, so the list and the tree must
        // agree on its standing.
        const FolderCounts::Folder counted = FolderCounts().ofFolder(*folder("/F", {FileSystemItem::create(s)}));
        EXPECT_EQ(counted.counts, c.expected) << c.what;
        EXPECT_EQ(counted.contents, c.contents) << c.what;
    }
}

TEST(StatusCountsTest, TreesAddUpEverythingBelowAndListsTheirSamples)
{
    const State convertible = analysed({Issue::wrongChannelCount(2, 1)});
    // Three samples at three depths: 1.wav passes, 2.wav is not analysed and 3.wav is convertible.
    // That gives badges {1, 1, 0, 1} and contents {3, 1, 1}, where 2.wav adds only to the first
    // number.
    const QList<FileSystemItemPtr> tree{
        FileSystemItem::create(sample("/1.wav", analysed({}))),
        folder("/A", {FileSystemItem::create(sample("/A/2.wav")),
                      folder("/A/B", {FileSystemItem::create(sample("/A/B/3.wav", convertible)),
                                      FileSystemItem::create("/A/B/info.txt", false)})}),
        folder("/Empty", {}),
        nullptr,
    };
    EXPECT_EQ(FolderCounts().ofFolder(*folder("/", tree)).counts, (StatusCounts{1, 1, 0, 1}))
        << "every depth; a bank file and a gap count nowhere";
    EXPECT_EQ(FolderCounts().ofFolder(*folder("/", tree)).contents, (FolderContents{3, 1, 1}));

    // A folder whose children are not listed yet counts nothing rather than failing.
    FileSystemItemPtr unlisted = FileSystemItem::create("/U", true);
    // No list at all differs from the empty list that "/Empty" has above.
    unlisted->setChildren(std::nullopt);
    EXPECT_EQ(FolderCounts().ofFolder(*folder("/", {unlisted})).counts, StatusCounts{});
    EXPECT_EQ(FolderCounts().ofFolder(*folder("/", {unlisted})).contents, FolderContents{});

    EXPECT_EQ(FolderCounts().ofSamples({sample("/x.wav", analysed({})), sample("/y.wav", convertible),
                                        sample("/z.wav", analysed({Issue::fileNotFound()}))}),
              (StatusCounts{1, 1, 1, 0}));

    // Addition goes field by field: 1 + 10 = 11 up to 4 + 40 = 44.
    StatusCounts sum{1, 2, 3, 4};
    sum += StatusCounts{10, 20, 30, 40};
    EXPECT_EQ(sum, (StatusCounts{11, 22, 33, 44}));
}

} // namespace
} // namespace status_counts_test
