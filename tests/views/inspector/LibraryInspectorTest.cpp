/*
 * Checks the library inspector against libraries built in a sandbox, some scanned from written
 * audio files, others filled by hand with samples or a verdict. The helpers flatten the
 * inspector's rows into strings, so one comparison covers captions, values and order. Two of the
 * tests leave the widgets aside and drive LibraryInspectorState directly, with seeded random
 * changes whose counts are compared after each step with the library's own.
 */
#include "InspectorTestSupport.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/blocks/LineLimitedLabel.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/library/LibraryInspector.h"
#include "views/inspector/library/LibraryInspectorState.h"
#include "support/LibrarySamples.h"

#include <QLabel>
#include <QRandomGenerator>

#include <qcoro/qcorotask.h>

using namespace managertest;

namespace library_inspector_test {
namespace {

QStringList values(const QList<StatRow*>& rows)
{
    QStringList out;
    for (StatRow* row : rows)
        out << row->label() + "=" + row->value();
    return out;
}

// Each structure row as "symbol text".
QStringList structureRows(const LibraryInspector& inspector)
{
    QStringList out;
    for (QWidget* row : inspector.structureSection()->rowWidgets()) {
        // Information lines are plain labels and yield their text alone. The other rows must hold
        // children with the object names rowSymbol and rowText, since findChild returns null for a
        // missing one and its result is used unchecked.
        if (auto* label = qobject_cast<QLabel*>(row)) {
            out << label->text();
            continue;
        }
        out << row->findChild<IconView*>("rowSymbol")->name() + " " + row->findChild<QLabel*>("rowText")->text();
    }
    return out;
}

class LibraryInspectorTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
};

// One change of what a sample is counted as: 0 a verdict (or none), 1 analysed or not, 2
// ignored or not.
void changeCountedState(Sample& sample, int kind, QRandomGenerator& random)
{
    // bounded(5) gives 0 to 4, with no verdict at index 0. A draw can repeat the verdict a sample
    // already has, so changes that alter no count occur in the sequence too.
    static const QList<std::optional<SampleValidation>> verdicts{
        std::nullopt, SampleValidation(), SampleValidation({ValidationIssue::nonZeroStart(0.3f)}),
        SampleValidation({ValidationIssue::wrongBitDepth(24, 16)}),
        SampleValidation({ValidationIssue::tooLong(20, 11, true)})};
    if (kind == 0)
        sample.setValidation(verdicts[random.bounded(int(verdicts.size()))]);
    else if (kind == 1)
        sample.setIsAnalyzed(!sample.isAnalyzed());
    else
        sample.setIsIgnored(!sample.isIgnored());
}

} // namespace

// Ten files go in: eight alike, one written with 48000 and one that is no audio. Bank01 holds nine
// of them, s1 to s8 and wide.wav, which gives the 9/8 row; broken.wav lies in Bank02 and does not
// add to that.
TEST_F(LibraryInspectorTest, ShowsTheCountsVerdictAndPlaceOfAScannedCollection)
{
    const QString root = sandbox.path("Card");
    for (int i = 1; i <= 8; ++i)
        writeAudio(root + QStringLiteral("/ALM022/Bank01/s%1.wav").arg(i));
    writeAudio(root + "/ALM022/Bank01/wide.wav", 48000);
    touch(root + "/ALM022/Bank02/broken.wav", "not audio");
    TestManager manager;
    auto library = collection(root);
    QCoro::waitFor(manager.scanLibrary(library, true));
    ASSERT_EQ(library->collectionType(), CollectionType(BuiltInModule::squidSalmple));
    // Ignoring takes a sample out of the verdict counts but not out of the total: Valid drops from
    // 8 to 7, and 7 + 1 + 1 accounts for 9 of the 10 samples.
    library->samples().first()->setIsIgnored(true);

    LibraryInspector inspector(library);
    inspector.resize(250, 500);
    inspector.model()->flush();
    EXPECT_EQ(inspector.header()->title(), "Card");
    EXPECT_EQ(inspector.header()->subtitle(), library->structureDescription());
    EXPECT_EQ(inspector.header()->icon(), "folder.fill");
    EXPECT_EQ(values(inspector.statistics()),
              QStringList({"Total Samples=10", "Valid=7", "Needs Conversion=1", "Invalid=1"}));
    EXPECT_EQ(inspector.statistics()[1]->valueColor(), colorFromName("green"));
    ASSERT_NE(inspector.structureSection(), nullptr);
    const QStringList rows = structureRows(inspector);
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0], "exclamationmark.triangle.fill Issues Found");
    EXPECT_EQ(rows[1], "xmark.circle.fill Bank01 has too many files: 9/8");
    EXPECT_EQ(inspector.locationLabel()->text(), root);
    EXPECT_TRUE(inspector.locationLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    saveRender(inspector, "library-inspector");
}

TEST_F(LibraryInspectorTest, StructureSectionFollowsTheVerdict)
{
    auto library = collection(sandbox.path("Lib"));
    LibraryInspector inspector(library);
    EXPECT_EQ(inspector.structureSection(), nullptr); // no verdict yet
    EXPECT_EQ(values(inspector.statistics()),
              QStringList({"Total Samples=0", "Valid=0", "Needs Conversion=0", "Invalid=0"}));

    LibraryValidation verdict;
    verdict.isValid = true;
    // Two equal lines must give two rows; a section that keyed its rows by their text would show
    // one.
    verdict.info = {"3/99 banks", "3/99 banks"};
    library->setStructureValidation(verdict);
    ASSERT_NE(inspector.structureSection(), nullptr);
    EXPECT_EQ(structureRows(inspector),
              QStringList({"checkmark.circle.fill Valid Structure", "3/99 banks", "3/99 banks"}));

    verdict.isValid = false;
    verdict.info.clear();
    library->setStructureValidation(verdict);
    // isValid alone decides the heading: an invalid verdict with no issues still shows it, with no
    // row beneath.
    EXPECT_EQ(structureRows(inspector), QStringList({"exclamationmark.triangle.fill Issues Found"}));

    verdict.issues = {LibraryIssue::tooManyProjects(50, 48), LibraryIssue::mixedContent(),
                      LibraryIssue::invalidSamplesInFolder("Kit", 2)};
    library->setStructureValidation(verdict);
    const QStringList rows = structureRows(inspector);
    // One heading and three issues. The heading takes index 0, so issue n stands at index n in the
    // checks below.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1].startsWith("xmark.circle.fill Too many projects"));
    EXPECT_TRUE(rows[2].startsWith("exclamationmark.triangle.fill "));
    EXPECT_TRUE(rows[3].startsWith("info.circle.fill Kit contains 2"));
    const QList<QWidget*> widgets = inspector.structureSection()->rowWidgets();
    EXPECT_EQ(widgets[1]->findChild<IconView*>()->color(), colorFromName("red"));
    EXPECT_EQ(widgets[2]->findChild<IconView*>()->color(), colorFromName("orange"));
    EXPECT_EQ(widgets[3]->findChild<IconView*>()->color(), colorFromName("blue"));
    inspector.resize(250, 420);
    saveRender(inspector, "library-inspector-issues");

    library->setStructureValidation(std::nullopt);
    EXPECT_EQ(inspector.structureSection(), nullptr);
}

// Imports and moves edit the tree in place, without a scan: the verdict shown follows them.
TEST_F(LibraryInspectorTest, TheStructureFollowsImportsAndMovesWithoutARescan)
{
    const QString root = sandbox.path("Card");
    for (int i = 1; i <= 8; ++i)
        writeAudio(root + QStringLiteral("/ALM022/Bank01/s%1.wav").arg(i));
    writeAudio(root + "/ALM022/Bank02/t.wav");
    writeAudio(sandbox.path("Desktop/new.wav"));
    TestManager manager;
    auto library = collection(root, BuiltInModule::squidSalmple);
    QCoro::waitFor(manager.scanLibrary(library, false));
    LibraryInspector inspector(library);
    const QStringList valid{"checkmark.circle.fill Valid Structure", "2/99 banks"};
    EXPECT_EQ(structureRows(inspector), valid);

    QCoro::waitFor(manager.importFiles({sandbox.path("Desktop/new.wav")}, library, root + "/ALM022/Bank01", false));
    EXPECT_EQ(structureRows(inspector),
              QStringList({"exclamationmark.triangle.fill Issues Found",
                           "xmark.circle.fill Bank01 has too many files: 9/8", "2/99 banks"}));

    // The sample moved has to come from Bank01, as the first in the list does: the banks then hold
    // 8 and 2 files and the verdict is valid again. One from Bank02 would leave 9/8 standing.
    QCoro::waitFor(manager.moveSamples({library->samples().first()}, root + "/ALM022/Bank02", library, false));
    EXPECT_EQ(structureRows(inspector), valid);
}

// The running tally must agree with the library's own counts through any sequence of changes,
// and a burst of changes tells the view once.
TEST_F(LibraryInspectorTest, RunningCountsAgreeWithTheLibraryAndRedrawOncePerBurst)
{
    auto library = collection(sandbox.path("Lib"));
    QList<SamplePtr> samples;
    for (int i = 0; i < 40; ++i)
        samples.append(Sample::create(sandbox.path(QStringLiteral("Lib/%1.wav").arg(i)), library->url()));
    setJoinedSamples(*library, samples);
    LibraryInspectorState model(library);
    QSignalSpy redraws(&model, &LibraryInspectorState::changed);

    QRandomGenerator random(7);
    for (int step = 0; step < 600; ++step) {
        // Picks from all 40 samples to the end. After step 300 the library holds only the last 35,
        // so some changes go to five samples that must no longer count.
        const SamplePtr& sample = samples[random.bounded(int(samples.size()))];
        changeCountedState(*sample, random.bounded(3), random);
        if (step == 300) // a rescan replaces the list
            setJoinedSamples(*library, samples.mid(5));
        ASSERT_EQ(model.validCount(), library->validCount()) << step;
        ASSERT_EQ(model.needsConversionCount(), library->needsConversionCount()) << step;
        ASSERT_EQ(model.invalidCount(), library->invalidCount()) << step;
    }
    // Nothing has run the event loop since the spy was set, so the signal is still pending after
    // 600 steps. wait() runs the loop until it arrives, and processEvents() gives a second one the
    // chance to show up before the count is checked.
    EXPECT_EQ(redraws.size(), 0);
    ASSERT_TRUE(redraws.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(redraws.size(), 1);
}

// Each inspector starts from the last walk of its library while nothing changed since: after
// any change made while no inspector was open it must count as a fresh walk would.
TEST_F(LibraryInspectorTest, AnInspectorMadeAfterAnyChangeCountsAsAFreshWalkWould)
{
    auto makeLibrary = [&](int count) {
        auto library = collection(sandbox.path("Lib"));
        QList<SamplePtr> samples;
        for (int i = 0; i < count; ++i)
            samples.append(Sample::create(sandbox.path(QStringLiteral("Lib/%1.wav").arg(i)), library->url()));
        setJoinedSamples(*library, samples);
        return library;
    };
    SampleLibraryPtr library = makeLibrary(40);
    QRandomGenerator random(11);
    for (int step = 0; step < 300; ++step) {
        // This copy keeps the samples alive while case 4 lets the library go. It must not be empty
        // when one is drawn: case 3 drops a sample in about one step out of 14, some 21 times in
        // 300 steps, for which 40 leave room.
        const QList<SamplePtr> samples = library->samples();
        const SamplePtr& sample = samples[random.bounded(int(samples.size()))];
        switch (const int kind = random.bounded(7)) {
        case 0:
        case 1:
        case 2:
            changeCountedState(*sample, kind, random);
            break;
        case 3: // a rescan's list: fewer samples, or others in the same number
            // Other samples in the same number catch a kept walk that is recognised by its count
            // alone.
            setJoinedSamples(*library, random.bounded(2) ? samples.mid(1) : makeLibrary(int(samples.size()))->samples());
            break;
        case 4: // the library goes and another, perhaps at the same address, takes its place
            // The old library has to go before the new one is made. Assigning directly would keep
            // both alive for a moment, and the new one could not get the old address.
            library.reset();
            library = makeLibrary(int(samples.size()));
            break;
        default: // nothing changed: the kept walk is used
            break;
        }
        // Lives only to the end of the step, so the next change happens while no state is watching
        // the library.
        const LibraryInspectorState model(library);
        ASSERT_EQ(model.totalSamples(), library->samples().size()) << step;
        ASSERT_EQ(model.validCount(), library->validCount()) << step;
        ASSERT_EQ(model.needsConversionCount(), library->needsConversionCount()) << step;
        ASSERT_EQ(model.invalidCount(), library->invalidCount()) << step;
    }
}

// Asks for the title at a width of 120, whatever the inspector's own 220, and expects the second
// line to end in an ellipsis (0x2026). The height must be that of the cut text, two line spacings,
// not that of the full name.
TEST_F(LibraryInspectorTest, LongTitlesStopAtTwoLines)
{
    auto library = SampleLibrary::create(sandbox.path("Lib"), QStringLiteral("An extraordinarily long library name "
                                                                             "that goes on and on and on and on"),
                                         BuiltInModule::generic);
    LibraryInspector inspector(library);
    inspector.resize(220, 300);
    const QStringList lines = inspector.header()->titleLabel()->lines(120);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_EQ(inspector.header()->titleLabel()->heightForWidth(120),
              2 * QFontMetrics(inspector.header()->titleLabel()->font()).lineSpacing());
    saveRender(inspector, "library-inspector-long-title");
}

} // namespace library_inspector_test
