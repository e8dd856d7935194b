/*
 * Checks how a selection of several samples is counted and totalled, first on the summary value
 * alone and then in the inspector that displays it. Short Spec entries are turned into samples by
 * made(), and values() flattens the inspector's rows into "label=value" strings so that a list is
 * compared in one go. The last step changes a sample while the inspector is shown and waits, since
 * the rows may be redrawn after the setter has returned.
 */
#include "InspectorTestSupport.h"

#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/sample/MultipleSamplesInspector.h"
#include "views/inspector/sample/SelectionSummary.h"

namespace multiple_samples_inspector_test {

namespace {

using Issue = ValidationIssue;

// With the defaults, {clean} means analysed with a verdict that has no issues. Unset issues mean
// that there is no verdict at all, which counts differently.
struct Spec {
    std::optional<QList<Issue>> issues;
    bool analysed = true;
    std::optional<qint64> bytes = std::nullopt;
    std::optional<double> seconds = std::nullopt;
};

QList<SamplePtr> made(const QList<Spec>& specs)
{
    QList<SamplePtr> samples;
    for (const Spec& spec : specs) {
        // The growing list numbers the paths, /Lib/0.wav, /Lib/1.wav and so on, so no two samples
        // of a call share one.
        SamplePtr sample = Sample::create(QStringLiteral("/Lib/%1.wav").arg(samples.size()));
        if (spec.issues)
            sample->setValidation(SampleValidation(*spec.issues));
        sample->setIsAnalyzed(spec.analysed);
        // An unset size is passed on as unset, not as 0.
        sample->setFileSize(spec.bytes);
        sample->setDuration(spec.seconds);
        samples.append(sample);
    }
    return samples;
}

QStringList values(const QList<StatRow*>& rows)
{
    QStringList out;
    for (StatRow* row : rows)
        out << row->label() + "=" + row->value();
    return out;
}

} // namespace

TEST(SelectionSummaryTest, CountsAreNoPartitionAndTotalsSkipTheUnknown)
{
    const Issue rate = Issue::wrongSampleRate(48000, 44100);
    // Named because a bare {} in a Spec would leave the optional unset instead of holding an empty
    // list.
    const QList<Issue> clean;
    struct Case {
        const char* name;
        QList<Spec> samples;
        std::array<qint64, 4> counts; // total, valid, needs conversion, invalid
    };
    // The last three counts need not add up to the first: three samples awaiting analysis give 3,
    // 0, 0, 0. A wrong rate alone can be converted, but a hard length limit beside it makes the
    // sample invalid. A verdict decides before the analysed flag does, except that errors beyond
    // fixing count as invalid only once the sample is analysed.
    const QList<Case> cases{
        {"valid, one with warnings", {{clean}, {QList<Issue>{Issue::nonZeroEnd(0.1f)}}}, {2, 2, 0, 0}},
        {"rate vs rate and hard limit",
         {{QList<Issue>{rate}}, {QList<Issue>{rate, Issue::tooLong(20, 11, true)}}},
         {2, 0, 1, 1}},
        {"nothing analysed yet", {{std::nullopt, false}, {std::nullopt, false}, {std::nullopt, false}}, {3, 0, 0, 0}},
        {"unanalysed with a verdict still counts by it", {{clean, false}, {QList<Issue>{rate}, false}}, {2, 1, 1, 0}},
        {"unanalysed with an unfixable error counts nowhere",
         {{QList<Issue>{Issue::fileNotFound()}, false}},
         {1, 0, 0, 0}},
        {"analysed without a verdict is invalid", {{std::nullopt, true}}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const SelectionSummary s = SelectionSummary::of(made(c.samples));
        EXPECT_EQ((std::array<qint64, 4>{s.total, s.valid, s.needsConversion, s.invalid}), c.counts) << c.name;
    }

    // Three known sizes make 3,000,000 and two known durations 30 + 45 = 75; the unset ones add
    // nothing.
    const SelectionSummary sizes =
        SelectionSummary::of(made({{clean, true, 1'000'000, 30}, {clean, true, 1'000'000, 45},
                                   {clean, true, 1'000'000}, {clean, true, std::nullopt}}));
    EXPECT_EQ(sizes.totalBytes, 3'000'000);
    EXPECT_EQ(sizes.totalSeconds, 75);
    // Sums beyond 32 bits stay exact.
    const qint64 big = qint64(3) << 40;
    EXPECT_EQ(SelectionSummary::of(made({{clean, true, big}, {clean, true, big}})).totalBytes, 2 * big);
}

TEST(MultipleSamplesInspectorTest, NamesTheSelectionAndShowsItsCountsAndTotals)
{
    TestSandbox sandbox;
    MetadataStore store;
    const QList<Issue> clean;
    // Two clean samples are valid, the stereo one needs conversion, and the last has neither
    // analysis nor verdict, so it appears in the total alone.
    const QList<SamplePtr> samples = made({{clean, true, 1'000'000, 20},
                                           {QList<Issue>{Issue::wrongChannelCount(2, 1)}, true, 1'000'000, 19.6},
                                           {clean, true, 1'000'000}, {std::nullopt, false}});
    const auto library = SampleLibrary::create(sandbox.root(), std::nullopt, BuiltInModule::generic);
    setJoinedSamples(*library, samples);
    MultipleSamplesInspector inspector(samples, library, &store);
    inspector.resize(260, 460);
    inspector.show();
    EXPECT_EQ(inspector.header()->title(), "4 Samples");
    EXPECT_EQ(inspector.header()->subtitle(), "Multiple Selection");
    EXPECT_EQ(inspector.header()->icon(), "square.stack.fill");
    ASSERT_NE(inspector.tagEditor(), nullptr);
    EXPECT_EQ(values(inspector.selectionRows()),
              QStringList({"Total=4", "Valid=2", "Needs Conversion=1", "Invalid=0"}));
    // The durations add up to 39.6 s, and the fraction is cut, not rounded.
    EXPECT_EQ(values(inspector.totalRows()), QStringList({"Size=3 MB", "Duration=39 s"}));
    saveRender(inspector, "multiple-samples");

    // A background analysis finishing redraws the counts.
    samples[3]->setIsAnalyzed(true);
    ASSERT_TRUE(waitUntil([&] { return inspector.selectionRows()[3]->value() == "1"; }));
}

} // namespace multiple_samples_inspector_test
