/*
 * Checks the details of a single sample at two levels: the texts and flags computed from its
 * properties, and the tab that lays them out. SampleDetails is built from the sample at the moment
 * of the call, so the first test asks for it again after changing the sample. The tab follows its
 * sample by itself, and the second test takes one tab through the stages of a sample's life: not
 * analysed, analysed, moved to another path, and replaced by another sample.
 */
#include "InspectorTestSupport.h"

#include "views/common/icons/IconView.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/inspector/sample/SampleDetails.h"
#include "views/inspector/sample/SampleDetailsTabView.h"

#include <QLabel>

namespace sample_details_test {
namespace {

using Issue = ValidationIssue;

// Joins label and value so that one comparison covers the texts, their order and the absence of
// rows.
QStringList rowTexts(const QList<SampleDetails::Row>& rows)
{
    QStringList out;
    for (const auto& [label, value] : rows)
        out << label + "=" + value;
    return out;
}

// Cents count only together with a note: a note without cents gets 0, and cents without a note are
// dropped along with the frequency.
PitchAnalysis pitch(double peak, std::optional<QString> note = std::nullopt, std::optional<int> cents = std::nullopt)
{
    PitchAnalysis analysis;
    analysis.peakLoudnessDB = peak;
    if (note) {
        analysis.frequency = 440;
        analysis.note = note;
        analysis.cents = cents.value_or(0);
    }
    return analysis;
}

class SampleDetailsTest : public MetadataTest {
protected:
    SamplePtr kick = sample("kick.wav");
};

} // namespace

TEST_F(SampleDetailsTest, AudioAndAnalysisRowsFollowWhatIsKnown)
{
    kick->setIsAnalyzed(true);
    // Fractions are cut, not rounded: 22050.7 shows as 22050 Hz, and 61.257 s as 1:01.25, not
    // 1:01.26.
    kick->setSampleRate(22050.7);
    kick->setBitDepth(24);
    kick->setChannelCount(1);
    kick->setDuration(61.257);
    // Three default cue points will do, since the row shows just their number.
    kick->setCuePoints(QList<CuePoint>(3));
    kick->setPitchAnalysis(pitch(-12.04, "A4", 12));
    kick->setFileSize(1'234'567);
    SampleDetails details = SampleDetails::of(*kick);
    EXPECT_EQ(rowTexts(details.audioRows), QStringList({"Sample Rate=22050 Hz", "Bit Depth=24-bit", "Channels=Mono",
                                                        "Duration=1:01.25", "Cue Points=3"}));
    EXPECT_EQ(rowTexts(details.analysisRows), QStringList({"Peak Level=-12.0 dB", "Initial Pitch=A4 +12¢"}));
    EXPECT_EQ(details.sizeText, "1.2 MB");
    EXPECT_EQ(details.path, kick->url());

    // An analysed sample with gaps: rows leave out what is unknown; no note, no pitch row.
    kick->setSampleRate(std::nullopt);
    // One channel has a name, Mono; six are shown as the bare number.
    kick->setChannelCount(6);
    // An empty list leaves the row out instead of showing a count of 0.
    kick->setCuePoints({});
    // A peak of -60 dB is displayed as minus infinity, while -12.04 above came out as -12.0.
    kick->setPitchAnalysis(pitch(-60.0));
    kick->setFileSize(std::nullopt);
    // The earlier value still holds the rows built before these changes.
    details = SampleDetails::of(*kick);
    EXPECT_EQ(rowTexts(details.audioRows), QStringList({"Bit Depth=24-bit", "Channels=6", "Duration=1:01.25"}));
    EXPECT_EQ(rowTexts(details.analysisRows), QStringList({"Peak Level=-\u221E dB"}));
    EXPECT_EQ(details.sizeText, std::nullopt);

    // Not analysed: neither section, whatever is known.
    kick->setIsAnalyzed(false);
    details = SampleDetails::of(*kick);
    EXPECT_FALSE(details.showsAudio);
    EXPECT_FALSE(details.showsAnalysis);
    kick->setIsAnalyzed(true);
    // The analysed flag is not enough for this section; it needs a pitch analysis too.
    kick->setPitchAnalysis(std::nullopt);
    EXPECT_FALSE(SampleDetails::of(*kick).showsAnalysis);
}

TEST_F(SampleDetailsTest, TabShowsStatusIssuesEditorAndFileAndFollowsTheSample)
{
    const SampleLibraryPtr library = listing({kick});
    SampleDetailsTabView tab(kick, nullptr, library, store.get());
    tab.resize(250, 700);
    tab.show();
    // Before the analysis a single row stands for the whole status.
    EXPECT_EQ(tab.statusSection()->rowWidgets().size(), 1);
    EXPECT_EQ(tab.statusSection()->rowWidgets()[0]->findChild<QLabel*>("rowText")->text(), "Analyzing...");
    EXPECT_FALSE(tab.audioSection()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.analysisSection()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.sizeRow()->isVisibleTo(&tab)); // size unknown: the path alone
    EXPECT_EQ(tab.pathLabel()->text(), kick->url());
    ASSERT_NE(tab.metadataEditor(), nullptr);

    // The analysis lands: two errors and a warning, in the verdict's order.
    kick->setValidation(SampleValidation({Issue::nonZeroStart(0.4f), Issue::wrongSampleRate(48000, 44100),
                                          Issue::tooLong(20, 11, true)}));
    kick->setIsAnalyzed(true);
    kick->setSampleRate(48000);
    kick->setPitchAnalysis(pitch(-3));
    kick->setFileSize(96'000);
    // The tab may catch up after the setters return. They run back to back, so one wait serves for
    // the checks that follow.
    ASSERT_TRUE(waitUntil([&] { return tab.audioSection()->isVisibleTo(&tab); }));
    const QList<QWidget*> status = tab.statusSection()->rowWidgets();
    // One row for the verdict and one for each of the three issues.
    ASSERT_EQ(status.size(), 4);
    EXPECT_EQ(status[0]->findChild<QLabel*>("rowText")->text(), "Invalid");
    EXPECT_EQ(status[1]->findChild<IconView*>()->name(), "xmark.circle.fill");
    EXPECT_EQ(status[1]->findChild<QLabel*>("rowText")->text(), Issue::wrongSampleRate(48000, 44100).message());
    EXPECT_EQ(status[2]->findChild<QLabel*>("rowText")->text(), Issue::tooLong(20, 11, true).message());
    // A start away from zero gets a row type of its own, which adds the hint about fades.
    ASSERT_TRUE(qobject_cast<ThroughZeroWarningRow*>(status[3]));
    EXPECT_EQ(status[3]->findChild<QLabel*>("fadeHint")->text(), "Select region in player to apply fades");
    EXPECT_TRUE(tab.analysisSection()->isVisibleTo(&tab));
    ASSERT_TRUE(tab.sizeRow()->isVisibleTo(&tab));
    EXPECT_EQ(tab.sizeRow()->value(), "96 KB");
    // Of the audio properties just the sample rate was set, so the others must not leave empty
    // rows.
    ASSERT_EQ(tab.audioSection()->rowWidgets().size(), 1);
    EXPECT_EQ(static_cast<StatRow*>(tab.audioSection()->rowWidgets()[0])->value(), "48000 Hz");
    saveRender(tab, "details-tab");

    // A move in place shows as soon as the library tells it, not a turn later: the browser's
    // rows and the players read the new path as they draw.
    kick->setUrl(QString(kick->url()).replace("kick.wav", "moved kick.wav"));
    // Makes the library tell its pending changes now. There is no wait after it, so a label
    // updated a turn later would fail the next check.
    library->flushChanges();
    EXPECT_EQ(tab.pathLabel()->text(), kick->url());

    // The same tab for another sample.
    const SamplePtr snare = sample("snare.aif");
    // The new sample is not analysed, so the sections filled for kick have to hide again. The
    // editor must change over as well, or tags entered here would go to the old sample.
    tab.setSample(snare, library);
    EXPECT_FALSE(tab.audioSection()->isVisibleTo(&tab));
    EXPECT_EQ(tab.metadataEditor()->model()->sample(), snare);
}

} // namespace sample_details_test
