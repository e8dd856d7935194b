/*
 * Drives the sheet that copies samples into a collection as a user would, through its pickers,
 * check boxes and buttons, and checks the texts on screen, the state object behind them and the
 * files that end up on disk. The fixture registers a library of three WAV files and a Squid
 * Salmple collection with two bank folders; a test opens a sheet on some samples, waits for the
 * analysis or the copy result in the sheet's state, and only then reads the page. As that work may
 * end at once, tests record what shows at each change signal, or hold the analyser's threads to
 * keep an analysis pending. Two tests use the state class directly, without a sheet.
 */
#include "SheetTestSupport.h"

#include "views/sheets/CopyToLibrarySheet.h"

#include "analysis/AudioAnalyzer.h"
#include "library/manager/LibraryManager.h"
#include "support/TestSandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest/QTest>

using namespace sheettest;

namespace {

// Keeps every thread of the analyser busy until released, so that an analysis asked for
// meanwhile is certainly still pending when the test acts.
class AnalyzerHold {
public:
    // Starts one blocking task per pool thread and returns once all have begun, so an analysis
    // queued afterwards finds no free thread.
    AnalyzerHold()
    {
        QThreadPool& pool = AudioAnalyzer::shared().pool();
        for (int i = 0; i < count_; ++i)
            pool.start([started = started_, gate = gate_] {
                // The task has its own shared pointers to both semaphores, so it can still pass
                // the gate after the hold itself is destroyed.
                started->release();
                gate->acquire();
            });
        // With 4 threads this waits for 4 permits, for 30 s at most. A thread that is busy with
        // other long work would leave one task unstarted and fail the check.
        EXPECT_TRUE(started_->tryAcquire(count_, 30000));
    }
    // Also covers a test that returns early on a failed ASSERT: without it the shared pool would
    // stay blocked for the tests that follow.
    ~AnalyzerHold() { release(); }
    // A copy would have its own count_ but the same gate, and would release the same permits a
    // second time.
    AnalyzerHold(const AnalyzerHold&) = delete;
    AnalyzerHold& operator=(const AnalyzerHold&) = delete;
    // Opens the gate for all blocked tasks. Clearing count_ makes a second call, such as the
    // destructor's after an explicit release, add no permits.
    void release()
    {
        gate_->release(count_);
        count_ = 0;
    }

private:
    // Read once, so that the number of tasks started, waited for and released is the same.
    int count_ = AudioAnalyzer::shared().pool().maxThreadCount();
    std::shared_ptr<QSemaphore> started_ = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
};

// Each test gets a fresh sandbox and a manager that already holds the sample library and the
// collection, in that order.
class CopySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWav(sources + "/kick.wav", 44100, 1, 0.2);  // as the Squid Salmple takes it
        writeWav(sources + "/pad.wav", 48000, 2, 0.2);   // needs conversion
        writeWav(sources + "/drone.wav", 44100, 1, 12);  // longer than its 11 s
        // Added first and waited for: sourceSamples() takes the first library and squid() the
        // second, so swapping the two additions would swap what they return.
        QCoro::waitFor(manager.addSampleLibrary(sources));
        // The banks exist before the collection is added, as tests pick them by name in the folder
        // picker.
        QDir().mkpath(card + "/ALM022/Bank01");
        QDir().mkpath(card + "/ALM022/Bank02");
        QCoro::waitFor(manager.addCollection(card, BuiltInModule::squidSalmple));
        // A fatal failure here keeps the test body from running, where squid() would index past
        // the end of the list.
        ASSERT_EQ(manager.libraries().size(), 2);
    }

    // Tests index into this list and expect name order: drone, kick, pad.
    QList<SamplePtr> sourceSamples() const { return manager.libraries().first()->samples(); }
    SampleLibraryPtr squid() const { return manager.libraries().at(1); }

    // Passing laidOut as false leaves out settle(), for a test that has to act on the sheet as
    // soon as it is shown.
    std::unique_ptr<CopyToLibrarySheet> open(const QList<SamplePtr>& samples, SampleLibraryPtr library = {},
                                             std::optional<QString> folder = {}, bool laidOut = true)
    {
        auto sheet = std::make_unique<CopyToLibrarySheet>(
            samples, manager, [this](bool value) { presented = value; }, library, folder, nullptr, dialogs);
        sheet->show();
        if (laidOut)
            settle();
        return sheet;
    }

    static QComboBox* libraryPicker(const CopyToLibrarySheet& sheet) { return named<QComboBox>(&sheet, "libraryPicker"); }
    static QComboBox* folderPicker(const CopyToLibrarySheet& sheet) { return named<QComboBox>(&sheet, "folderPicker"); }
    static QStringList pageTexts(const CopyToLibrarySheet& sheet, const char* page)
    {
        return visibleTexts(named(&sheet, page));
    }
    // findText() gives -1 for a text that is not offered, and setting that index would clear the
    // picker instead of failing. The ASSERT leaves only this helper; the calling test goes on.
    static void choose(QComboBox* picker, const QString& text)
    {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        settle();
    }
    // True for an empty list as well.
    static bool analysed(const QList<SamplePtr>& samples)
    {
        return std::all_of(samples.begin(), samples.end(), [](const SamplePtr& s) { return s->isAnalyzed(); });
    }
    // The copy ends by adding the copied files to the collection and analysing them.
    void waitForCopied(const QStringList& names)
    {
        // Watches the collection instead of the sheet, so it also works once the sheet is
        // destroyed. The match must be exact: for one name, two analysed samples of that name
        // count as 2 and the wait fails.
        ASSERT_TRUE(waitUntil([&] {
            int analysedCopies = 0;
            for (const SamplePtr& sample : squid()->samples())
                analysedCopies += names.contains(sample->name()) && sample->isAnalyzed();
            return analysedCopies == names.size();
        }));
        settle();
    }

    // Declared first because the two paths below are derived from it. Members are destroyed in
    // reverse, so the sandbox also outlives the manager.
    TestSandbox sandbox;
    QString sources = sandbox.path("Samples");
    QString card = sandbox.path("Squid");
    TestManager manager;
    // A test that expects a dialog replaces the callback for it before open() passes these to the
    // sheet.
    SheetDialogs dialogs = unexpectedDialogs();
    // The last value the sheet passed to its callback. It starts as true, so that false can only
    // come from the sheet.
    bool presented = true;
};

} // namespace

// Follows one copy from the preparation page to the results with the default options: conversion
// on, truncation and overwriting off. The three sources take three different ways: kick is copied
// as it is, pad is converted, and drone fails.
TEST_F(CopySheetTest, CopiesIntoTheChosenFolderConvertingOneAndReportingTheTooLongOne)
{
    QStringList revealed;
    dialogs.revealFolder = [&](const QString& folder) { revealed << folder; };
    const QList<SamplePtr> samples = sourceSamples(); // drone, kick, pad
    auto sheet = open(samples);
    render(sheet.get(), "copy-1-preparing");

    // The only collection is offered and chosen, at its root.
    EXPECT_EQ(libraryPicker(*sheet)->currentText(), "Squid (Squid Salmple)");
    EXPECT_EQ(folderPicker(*sheet)->currentText(), "/");
    // The preview counts are final only when the samples are analysed and the sheet itself has
    // finished analysing.
    ASSERT_TRUE(waitUntil([&] { return analysed(samples) && !sheet->state().isAnalyzing(); }));
    settle();
    // Only kick is ready as it is; pad and drone make up the 2 to be converted. Drone is still
    // part of the 3 that will be copied, as its length is refused only during the copy.
    EXPECT_EQ(pageTexts(*sheet, "preparation"),
              (QStringList{"Selected Samples", "3 samples selected", "Target Library", "Library",
                           "Destination Folder", "Conversion Preview", "1 sample ready to copy",
                           "2 samples will be converted", "Sample rate: 44kHz", "Bit depth: 16-bit", "Channels: Mono",
                           "Max duration: 11s", "Options", "Convert incompatible samples",
                           "Truncate samples exceeding max duration", "Overwrite existing files", "Will copy",
                           "3 samples"}));
    EXPECT_EQ(named(sheet.get(), "sheetTitle")->property("text").toString(), "Copy to Library");
    choose(folderPicker(*sheet), "/ALM022/Bank02");
    render(sheet.get(), "copy-2-ready");

    // What shows while the copy runs is taken at each of its steps: it may end before the click
    // returns.
    QStringList progressShown;
    bool triedToClose = false;
    // Connected before the click, or the steps of a copy that ends inside click() would be lost.
    QObject::connect(&sheet->state(), &CopyToLibraryState::changed, sheet.get(), [&] {
        // Ignores changes signalled outside the copy, such as the one that brings the result.
        if (!sheet->state().isCopying())
            return;
        progressShown << named<QLabel>(sheet.get(), "progressValue")->text();
        EXPECT_EQ(named(sheet.get(), "sheetTitle")->property("text").toString(), "Copying...");
        EXPECT_TRUE(pageTexts(*sheet, "copying").contains("Copying samples..."));
        EXPECT_FALSE(shows(sheet.get(), "Cancel"));
        if (!triedToClose) {
            // Set before the attempt to close, so that a change signalled during the attempt does
            // not start another.
            triedToClose = true;
            // Nothing closes the sheet while it copies.
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
            EXPECT_FALSE(sheet->close());
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_TRUE(presented);
            render(sheet.get(), "copy-3-copying", false);
        }
    });
    withText<QPushButton>(sheet.get(), "Copy")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().copyResult().has_value(); }));
    settle();
    // Progress counts samples dealt with, not files written: it reaches 3 although drone fails and
    // only 2 files arrive.
    EXPECT_EQ(progressShown.first(), "0 of 3");
    EXPECT_EQ(progressShown.last(), "3 of 3");
    EXPECT_EQ(named(sheet.get(), "sheetTitle")->property("text").toString(), "Copy Complete");
    EXPECT_EQ(pageTexts(*sheet, "complete"),
              (QStringList{"Results", "2 samples copied", "1 converted to target format", "1 sample failed",
                           "drone: Conversion failed: Sample is too long (12.0s, max 11s)"}));
    render(sheet.get(), "copy-4-complete");

    const QString bank = card + "/ALM022/Bank02";
    // The failed drone leaves no file behind.
    EXPECT_EQ(entries(bank), (QStringList{"kick.wav", "pad.wav"}));
    // Equal bytes show that a sample already in the target format is not encoded again, while pad
    // below goes from 48000 Hz stereo to 44100 Hz mono.
    EXPECT_EQ(bytes(bank + "/kick.wav"), bytes(sources + "/kick.wav"));
    EXPECT_EQ(formatOf(bank + "/pad.wav"), "44100 Hz 1 ch");

    // Showing the folder leaves the sheet open; it is Done that dismisses it.
    withText<QPushButton>(sheet.get(), "Show in File Manager")->click();
    EXPECT_EQ(revealed, QStringList{bank});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(presented);
    withText<QPushButton>(sheet.get(), "Done")->click();
    EXPECT_FALSE(presented);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(CopySheetTest, WithoutACollectionThereIsNothingToChoose)
{
    // Leaves only the sample library in the manager, which is not offered as a target.
    manager.removeLibrary(squid());
    auto sheet = open(sourceSamples());
    // Compares just the first five texts, up to the hint; whatever the page shows after them is
    // not checked here.
    EXPECT_EQ(pageTexts(*sheet, "preparation").mid(0, 5),
              (QStringList{"Selected Samples", "3 samples selected", "Target Library", "No module libraries available",
                           "Add a library and set its collection type first"}));
    EXPECT_FALSE(shows(sheet.get(), "Conversion Preview"));
    EXPECT_FALSE(shows(sheet.get(), "Library"));
    EXPECT_FALSE(withText<QPushButton>(sheet.get(), "Copy")->isEnabled());
    render(sheet.get(), "copy-no-collections");
    // Escape dismisses the sheet here because no copy is running.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(presented);
}

TEST_F(CopySheetTest, TheFolderAlwaysBelongsToTheChosenLibrary)
{
    const QString octa = sandbox.path("Octa");
    QDir().mkpath(octa + "/AUDIO/Project01");
    // A second collection gives the picker something to switch to and supplies a folder that lies
    // outside the Squid one.
    QCoro::waitFor(manager.addCollection(octa, BuiltInModule::octatrack));
    const QString bank = card + "/ALM022/Bank01";

    auto sheet = open(sourceSamples(), squid(), bank);
    EXPECT_EQ(libraryPicker(*sheet)->currentText(), "Squid (Squid Salmple)");
    EXPECT_EQ(folderPicker(*sheet)->currentText(), "/ALM022/Bank01");
    choose(libraryPicker(*sheet), "Octa (Octatrack)");
    EXPECT_EQ(folderPicker(*sheet)->currentText(), "/");
    // The picker shows a label relative to the library, while the state keeps the full path: "/"
    // here stands for the Octa folder itself.
    EXPECT_EQ(sheet->state().selectedFolderURL(), octa);
    // Back on the preselected library its own folder returns, not the other library's.
    choose(libraryPicker(*sheet), "Squid (Squid Salmple)");
    EXPECT_EQ(sheet->state().selectedFolderURL(), bank);
    EXPECT_EQ(folderPicker(*sheet)->currentText(), "/ALM022/Bank01");

    // The placeholder entry clears the library and the folder with it, so the state holds no
    // folder at all rather than the last one.
    choose(libraryPicker(*sheet), "Select a library...");
    EXPECT_FALSE(shows(sheet.get(), "Destination Folder"));
    EXPECT_FALSE(shows(sheet.get(), "Conversion Preview"));
    EXPECT_EQ(sheet->state().selectedFolderURL(), std::nullopt);
    EXPECT_FALSE(withText<QPushButton>(sheet.get(), "Copy")->isEnabled());
    // Destroys the old sheet first. Assigning directly would build the new one while the old one
    // is still open.
    sheet.reset();

    // A preselected folder of some other library gives way to the library's root.
    sheet = open(sourceSamples(), squid(), octa + "/AUDIO/Project01");
    EXPECT_EQ(sheet->state().selectedFolderURL(), card);
    sheet.reset();
    // Without a preselection the first collection is chosen at its root.
    sheet = open(sourceSamples());
    EXPECT_EQ(sheet->state().selectedLibrary(), squid());
    EXPECT_EQ(sheet->state().selectedFolderURL(), card);
}

// In "/a/b/a/c" the root "/a" occurs twice. Taking off both would give "/b/c", a folder that does
// not exist under that root.
TEST(CopySheetFolderLabel, OnlyTheLeadingRootIsTakenOff)
{
    EXPECT_EQ(CopyToLibraryState::folderLabel("/a", "/a"), "/");
    EXPECT_EQ(CopyToLibraryState::folderLabel("/a/x", "/a"), "/x");
    EXPECT_EQ(CopyToLibraryState::folderLabel("/a/b/a/c", "/a"), "/b/a/c");
}

TEST_F(CopySheetTest, OptionsDecideWhatIsCopied)
{
    const QList<SamplePtr> samples = sourceSamples();
    auto sheet = open(samples);
    ASSERT_TRUE(waitUntil([&] { return analysed(samples) && !sheet->state().isAnalyzing(); }));
    settle();
    auto* convert = withText<QCheckBox>(sheet.get(), "Convert incompatible samples");
    auto* truncate = withText<QCheckBox>(sheet.get(), "Truncate samples exceeding max duration");
    auto* copy = withText<QPushButton>(sheet.get(), "Copy");
    // Truncation is ticked while conversion is still on. Turning conversion off then disables the
    // box but keeps its tick.
    truncate->click();
    convert->click();
    settle();
    EXPECT_FALSE(truncate->isEnabled());
    EXPECT_TRUE(truncate->isChecked());
    // With conversion off, pad and drone drop out and of the three samples only kick remains.
    EXPECT_EQ(named<QLabel>(sheet.get(), "willCopy")->text(), "1 sample");
    EXPECT_TRUE(copy->isEnabled());
    // A library alone is not enough: the placeholder folder entry disables Copy even though a
    // sample is ready.
    choose(folderPicker(*sheet), "Select a folder...");
    EXPECT_FALSE(copy->isEnabled());
    choose(folderPicker(*sheet), "/ALM022");
    copy->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().copyResult().has_value(); }));
    settle();
    // Samples that would need conversion are left out altogether.
    EXPECT_EQ(pageTexts(*sheet, "complete"), (QStringList{"Results", "1 sample copied"}));
    EXPECT_EQ(entries(card + "/ALM022"), (QStringList{"Bank01", "Bank02", "kick.wav"}));
}

TEST_F(CopySheetTest, SkippedSamplesAreListedThreeAtMost)
{
    QList<SamplePtr> samples;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        const QString path = writeWav(sandbox.path("More") + "/" + name + ".wav", 44100, 1, 0.05);
        // A file of the same name already lies at the collection's root, where the copy goes. As
        // overwriting is off, all five samples are skipped.
        writeWav(card + "/" + name + ".wav", 44100, 1, 0.05);
        auto sample = Sample::create(path, sandbox.path("More"));
        sample->setSampleRate(44100);
        sample->setBitDepth(16);
        sample->setChannelCount(1);
        sample->setDuration(0.05);
        // Format and analysis flag are set by hand, so the sheet has nothing to analyse and Copy
        // can be pressed straight after opening.
        sample->setIsAnalyzed(true);
        samples << sample;
    }
    auto sheet = open(samples, squid());
    withText<QPushButton>(sheet.get(), "Copy")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().copyResult().has_value(); }));
    settle();
    // Five skipped samples give three lines with reasons and one for the remaining 2.
    EXPECT_EQ(pageTexts(*sheet, "complete"),
              (QStringList{"Results", "5 samples skipped", "a: File already exists", "b: File already exists",
                           "c: File already exists", "...and 2 more"}));
}

TEST_F(CopySheetTest, WhileItAnalysesThePreviewShowsItsProgressAtEveryStep)
{
    // Lets background analysis end first, so that what the held threads keep waiting is the
    // sheet's own analysis.
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    QList<SamplePtr> fresh;
    for (const char* name : {"x", "y", "z"})
        fresh << Sample::create(writeWav(sandbox.path("New") + "/" + name + ".wav", 44100, 2, 0.2), sources);
    // Has to exist before the sheet opens, otherwise these short files could be analysed before
    // the first check.
    AnalyzerHold hold;
    auto sheet = open(fresh, squid());
    ASSERT_TRUE(sheet->state().isAnalyzing());
    // Gives an empty string when the row is absent or hidden, which fails the prefix check on the
    // steps below.
    const auto analysisShown = [&] {
        const QWidget* row = sheet->findChild<QWidget*>("analysisRow");
        return row && row->isVisible() ? visibleTexts(row).join("") : QString();
    };
    EXPECT_EQ(analysisShown(), "Analyzing samples... (0/3)");
    render(sheet.get(), "copy-0-analysing");

    // Each sample analysed moves the count on; the row is on screen the moment it changes.
    QStringList steps;
    // Connected while the threads are still held, so the first step after the release is recorded
    // too.
    QObject::connect(&sheet->state(), &CopyToLibraryState::changed, sheet.get(), [&] {
        if (sheet->state().isAnalyzing())
            steps << analysisShown();
    });
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return !sheet->state().isAnalyzing(); }));
    // How many changes are signalled is not fixed, so the test asks for at least one step and
    // checks the start of each text, not the numbers.
    EXPECT_FALSE(steps.isEmpty());
    for (const QString& step : steps)
        EXPECT_TRUE(step.startsWith("Analyzing samples... (")) << steps.join(" | ").toStdString();
    settle();
    // All three files are stereo and the collection takes mono.
    EXPECT_TRUE(shows(sheet.get(), "3 samples will be converted"));
}

TEST_F(CopySheetTest, AManySamplesCountStaysOnOneLine)
{
    // Repeats the three source samples until there are 200 entries, since only the width of the
    // count matters.
    QList<SamplePtr> many;
    for (int i = 0; i < 200; ++i)
        many << sourceSamples().at(i % 3);
    auto sheet = open(many, squid());
    const QLabel* count = named<QLabel>(sheet.get(), "selectedCount");
    ASSERT_EQ(count->text(), "200 samples selected");
    // A wrapped label needs at least two line spacings. With a spacing of 16 pixels, for example,
    // the height must stay below 32.
    EXPECT_LT(count->height(), 2 * count->fontMetrics().lineSpacing());
}

TEST_F(CopySheetTest, ASheetClosedDuringItsWorkLeavesTheWorkToFinish)
{
    ASSERT_TRUE(waitUntil([&] { return !manager.analysisScheduler().backgroundAnalysisTask(); }));
    QList<SamplePtr> fresh;
    for (const char* name : {"x", "y"})
        fresh << Sample::create(writeWav(sandbox.path("New") + "/" + name + ".wav", 44100, 2, 0.2), sources);
    // A short file is measured before the caller gets to wait for it; held threads keep it pending.
    AnalyzerHold hold;
    auto sheet = open(fresh, squid(), {}, false);
    // Gone while the pre-copy analysis runs: the sample in hand is still analysed.
    ASSERT_TRUE(sheet->state().isAnalyzing());
    // Shows that the hold works: had the sample been analysed already, closing the sheet would
    // prove nothing.
    EXPECT_FALSE(fresh.first()->isAnalyzed());
    sheet.reset();
    hold.release();
    // Waits only for the first sample, the one in hand when the sheet went. Nothing is claimed
    // about the second.
    ASSERT_TRUE(waitUntil([&] { return fresh.first()->isAnalyzed(); }));
    settle();

    // Kick needs no conversion, so its copy can be compared byte for byte with the source.
    sheet = open({sourceSamples().at(1)}, squid());
    ASSERT_EQ(sheet->state().samples().first()->name(), "kick");
    withText<QPushButton>(sheet.get(), "Copy")->click();
    // Takes the state away together with the sheet, so there is no copy result to wait for and the
    // collection is watched instead.
    sheet.reset();
    waitForCopied({"kick"});
    EXPECT_EQ(bytes(card + "/kick.wav"), bytes(sources + "/kick.wav"));
}

// Builds the state without a sheet for each collection type and checks the lines of the conversion
// preview. A type lists only what it prescribes: Radio Music just its channels, the generic type
// and an unknown custom one nothing.
TEST(CopySheetPreview, TargetFormatLinesFollowTheCollectionType)
{
    TestSandbox sandbox;
    TestManager manager;
    struct Case {
        CollectionType type;
        QStringList lines;
    };
    const Case cases[] = {
        {BuiltInModule::morphagene,
         {"Sample rate: 48kHz", "Bit depth: 32-bit float", "Channels: Stereo", "Max duration: 174s"}},
        {BuiltInModule::multigrain,
         {"Sample rate: 48kHz", "Bit depth: 16-bit", "Channels: Stereo", "Max duration: 32s"}},
        {BuiltInModule::radioMusic, {"Channels: Mono"}},
        {BuiltInModule::generic, {}},
        {CollectionType::custom("anything"), {}},
    };
    // One sample with nothing known about it: every type counts it as needing conversion.
    const auto unknown = Sample::create(sandbox.path("x.wav"));
    for (const Case& c : cases) {
        auto library = SampleLibrary::create(sandbox.path("Collection"), std::nullopt, c.type);
        // Replaces the whole list, so the library of the previous case is gone.
        manager.setLibraries({library});
        CopyToLibraryState state({unknown}, manager, {}, {}, {}, unexpectedDialogs());
        state.selectLibrary(library);
        EXPECT_EQ(state.targetFormatLines(), c.lines) << c.type.identifier().toStdString();
        EXPECT_EQ(state.conversionText(), "1 sample will be converted");
        // Without a ready sample there is no text at all, which is not the same as an empty one or
        // "0 samples".
        EXPECT_EQ(state.readyText(), std::nullopt);
    }
}
