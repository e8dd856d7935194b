/*
 * Runs the export sheet with a real export manager and sandbox folders as SD cards, and checks the
 * counts, texts and buttons on screen together with the files written. A test usually scans a
 * collection of prepared files, sets the card chooser's answer, opens the sheet, presses the card
 * button and then the confirm button, and waits until the export has finished. The answer has to
 * be set before the sheet opens, because the dialogs are handed over at that point. Other tests
 * give the sheet samples with verdicts set by hand, or none, to check only how it counts them and
 * which destinations it offers.
 */
#include "SheetTestSupport.h"

#include "views/sheets/ExportSheet.h"
#include "views/sheets/NumberStepper.h"

#include "library/manager/LibraryManager.h"
#include "support/LibrarySamples.h"
#include "support/LimitedSpace.h"
#include "support/TestSandbox.h"

#include "model/templates/PresetManager.h"
#include "views/sheets/SheetForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

using namespace sheettest;

namespace {

// Owns the managers that the sheets of a test work with. The sheets are locals of the test body,
// so they are destroyed before these members, and an export can go on after its sheet is closed.
class ExportSheetTest : public ::testing::Test {
protected:
    // The first library of an empty list is taken as the sample library: one is added first so
    // that the collections below are collections.
    void SetUp() override
    {
        QDir().mkpath(sandbox.path("Samples"));
        QCoro::waitFor(manager.addSampleLibrary(sandbox.path("Samples")));
    }

    // A scanned collection of the type, holding the files the writer puts there.
    QList<SamplePtr> collection(const QString& name, CollectionType type,
                                const std::function<void(const QString& root)>& write)
    {
        const QString root = sandbox.path(name);
        QDir().mkpath(root);
        // The files have to be written before the collection is added, so that the scan finds
        // them.
        write(root);
        QCoro::waitFor(manager.addCollection(root, type));
        // Looks the library up by its folder, not by position, because the sample library comes
        // first and a test may add several collections.
        for (const SampleLibraryPtr& library : manager.libraries())
            if (library->url() == root)
                return library->samples();
        // The function returns a value, so a fatal ASSERT cannot be used here. The test is marked
        // as failed and goes on with an empty list.
        ADD_FAILURE() << "no library at " << root.toStdString();
        return {};
    }

    // The samples' library is the manager's that lists them, unless one is given.
    std::unique_ptr<ExportSheet> open(const QList<SamplePtr>& samples, CollectionType type,
                                      SampleLibraryPtr library = nullptr)
    {
        // An empty sample list leaves the library null, and the sheet is opened that way for the
        // tests on destinations.
        if (!library && !samples.isEmpty())
            library = SampleLibrary::of(*samples.first(), manager.libraries());
        auto sheet = std::make_unique<ExportSheet>(samples, library, type, exportManager,
                                                   [this](bool value) { presented = value; }, nullptr, dialogs);
        sheet->show();
        settle();
        return sheet;
    }

    // Answers the card chooser with the folder, noting what it asked.
    void answerCardChooser(const QString& folder)
    {
        // Each use of the chooser adds one "message / prompt" entry to asked, so a test can check
        // both the wording and how often it was opened.
        dialogs.chooseFolder = [this, folder](const QString& message, const QString& prompt) {
            asked << message + " / " + prompt;
            return std::optional<QString>(folder);
        };
    }

    static QString count(const ExportSheet& sheet, const char* name) { return named<QLabel>(&sheet, name)->text(); }
    static QPushButton* button(const ExportSheet& sheet, const char* name) { return named<QPushButton>(&sheet, name); }
    // An export ends with either a result or an error. The exporting flag has to be down as well,
    // so that the buttons are not judged while the export is still winding up.
    static bool finished(ExportSheet& sheet)
    {
        return (sheet.state().exportResult() || sheet.state().exportError()) && !sheet.state().isExporting();
    }
    // The "Results" section's texts.
    static QStringList results(const ExportSheet& sheet)
    {
        // A hidden section gives the same empty list as an absent one, so an empty answer means
        // that no results are on screen.
        for (auto* section : sheet.findChildren<SheetSection*>())
            if (section->title() == "Results")
                return section->isVisibleTo(&sheet) ? visibleTexts(section) : QStringList();
        return {};
    }

    TestSandbox sandbox;
    TestManager manager;
    ExportManager exportManager;
    SheetDialogs dialogs = unexpectedDialogs();
    QStringList asked;
    // Follows the sheet's callback: false once the sheet has asked to be dismissed.
    bool presented = true;
};

} // namespace

// Follows one export from the missing card to the results. The three files cover the three groups
// the sheet counts: valid, to be converted and not exportable.
TEST_F(ExportSheetTest, ExportsIntoTheChosenSquidBankValidSamplesFirst)
{
    const auto samples = collection("SquidLib", BuiltInModule::squidSalmple, [](const QString& root) {
        writeWav(root + "/ALM022/Bank01/1/hat.wav", 44100, 1, 0.1);       // valid
        writeWav(root + "/ALM022/Bank01/1/snare loop.wav", 48000, 2, 0.1); // needs conversion
        AudioFixtures::writeBytes(root + "/ALM022/Bank01/1/bad.wav", "not audio");
    });
    // The file that is not audio is listed as well. As bad sorts before hat, the valid sample is
    // samples[1], which the byte comparison at the end relies on.
    ASSERT_EQ(samples.size(), 3);
    const QString card = sandbox.path("CARD");
    // One existing bank is what makes the sheet report 1 of 99 once the card is chosen.
    QDir().mkpath(card + "/ALM022/Bank01");
    answerCardChooser(card);
    QStringList revealed;
    dialogs.revealFolder = [&](const QString& folder) { revealed << folder; };

    auto sheet = open(samples, BuiltInModule::squidSalmple);
    EXPECT_EQ(count(*sheet, "validCount"), "1");
    EXPECT_EQ(count(*sheet, "conversionCount"), "1");
    EXPECT_EQ(count(*sheet, "cannotExportCount"), "1");
    EXPECT_TRUE(shows(sheet.get(), "Cannot Export"));
    // One valid and one convertible sample make 2; bad.wav stays out.
    EXPECT_EQ(count(*sheet, "willExportCount"), "2");
    EXPECT_TRUE(shows(sheet.get(), "Select Squid Salmple SD Card"));
    // There are samples to export, so it is the card that is still needed before the button is
    // enabled.
    EXPECT_FALSE(button(*sheet, "confirmButton")->isEnabled());
    render(sheet.get(), "export-1-no-card");

    button(*sheet, "selectCardButton")->click();
    settle();
    EXPECT_EQ(asked, QStringList{"Select the Squid Salmple SD card root folder / Select"});
    EXPECT_EQ(named<QLabel>(sheet.get(), "cardName")->text(), "CARD");
    EXPECT_TRUE(shows(sheet.get(), "Change"));
    EXPECT_TRUE(shows(sheet.get(), "Banks found: 1/99"));
    EXPECT_EQ(named<QComboBox>(sheet.get(), "destinationPicker")->currentText(), "Squid Bank");
    auto* bankStepper = named<NumberStepper>(sheet.get(), "bankStepper");
    EXPECT_EQ(bankStepper->label(), "Bank 1");
    // Bank 1 is the lowest, so there is no way down from it.
    EXPECT_FALSE(bankStepper->downButton()->isEnabled());
    // Moves on to a bank that the card does not have yet; the export creates its folder.
    bankStepper->upButton()->click();
    settle();
    EXPECT_EQ(bankStepper->label(), "Bank 2");
    for (const char* option : {"Convert incompatible files", "Truncate samples longer than 11s",
                               "Use Squid Salmple filename format", "Overwrite existing files"})
        EXPECT_TRUE(shows(sheet.get(), option)) << option;
    render(sheet.get(), "export-2-ready");

    // Counts how often the manager's exporting flag changes. One run gives 2, on and off, so the
    // second start attempted below must not add to it.
    QSignalSpy exportingChanges(&exportManager, &ExportManager::isExportingChanged);
    auto* exportButton = button(*sheet, "confirmButton");
    // What shows while the export runs is taken at each of its steps: it may end before the
    // click returns.
    bool sawProgress = false;
    bool triedAgain = false;
    // Connected before the button is pressed, for an export that ends within the click would leave
    // nothing to look at afterwards.
    QObject::connect(&sheet->state(), &ExportSheetState::changed, sheet.get(), [&] {
        // Leaves out changes from before the start and those after the result is in, when the
        // buttons may be enabled again.
        if (!sheet->state().isExporting() || sheet->state().exportResult())
            return;
        // Progress has to show at one step at least, not necessarily at the first.
        sawProgress = sawProgress || shows(sheet.get(), "Progress");
        EXPECT_FALSE(exportButton->isEnabled());
        EXPECT_FALSE(button(*sheet, "cancelButton")->isEnabled());
        if (!triedAgain) {
            // Set before the second start is tried, as a change signalled from within it would
            // otherwise lead back here and try again.
            triedAgain = true;
            // Neither a second press nor Escape does anything while the export runs.
            sheet->state().startExport();
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
            EXPECT_TRUE(presented);
            render(sheet.get(), "export-3-exporting", false);
        }
    });
    exportButton->click();
    ASSERT_TRUE(waitUntil([&] { return finished(*sheet); }));
    settle();
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(exportingChanges.count(), 2);

    // bad.wav is not listed as failed: it was left out before the export began.
    EXPECT_EQ(results(*sheet), (QStringList{"Results", "Exported", "2", "1 were converted", "Show in File Manager"}));
    EXPECT_FALSE(shows(sheet.get(), "Progress"));
    EXPECT_EQ(exportButton->text(), "Done");
    render(sheet.get(), "export-4-done");
    const QString bank = card + "/ALM022/Bank02";
    // The Squid Salmple format puts a running number in front and turns the space into an
    // underscore.
    EXPECT_EQ(entries(bank), (QStringList{"1_hat.wav", "2_snare_loop.wav"}));
    // The valid sample is copied unchanged, while the other one comes out converted from 48000 Hz
    // stereo.
    EXPECT_EQ(bytes(bank + "/1_hat.wav"), bytes(samples[1]->url()));
    EXPECT_EQ(formatOf(bank + "/2_snare_loop.wav"), "44100 Hz 1 ch");

    withText<QPushButton>(sheet.get(), "Show in File Manager")->click();
    EXPECT_EQ(revealed, QStringList{bank});
    EXPECT_TRUE(presented);
    exportButton->click();
    EXPECT_FALSE(presented);
}

// By name mg5 comes first, but it needs conversion. The valid mgb is therefore exported first and
// becomes mg1, and mg5 becomes mg2.
TEST_F(ExportSheetTest, MorphageneReelsAreNumberedFromTheValidSamples)
{
    const auto samples = collection("Reels", BuiltInModule::morphagene, [](const QString& root) {
        writeWav(root + "/mg5.wav", 44100, 2, 0.1);           // needs conversion
        writeWav(root + "/mgb.wav", 48000, 2, 0.1, 32, true); // valid
    });
    const QString card = sandbox.path("MGCARD");
    QDir().mkpath(card);
    answerCardChooser(card);
    auto sheet = open(samples, BuiltInModule::morphagene);
    button(*sheet, "selectCardButton")->click();
    settle();
    EXPECT_TRUE(shows(sheet.get(), "Reels found: 0/32"));
    EXPECT_EQ(named<QComboBox>(sheet.get(), "destinationPicker")->currentText(), "Morphagene Reels");
    // Reels go straight into the card's root folder, so neither a project nor a bank can be set.
    EXPECT_FALSE(named(sheet.get(), "projectStepper")->isVisibleTo(sheet.get()));
    EXPECT_FALSE(named(sheet.get(), "bankStepper")->isVisibleTo(sheet.get()));
    button(*sheet, "confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return finished(*sheet); }));
    EXPECT_EQ(entries(card), (QStringList{"mg1.wav", "mg2.wav"}));
    // Matches the bytes of mgb, the second sample in the list, which shows that the valid one took
    // the first number.
    EXPECT_TRUE(bytes(card + "/mg1.wav") == bytes(samples[1]->url()));
    EXPECT_EQ(formatOf(card + "/mg2.wav"), "48000 Hz 2 ch");

    // A sheet closed while its export runs leaves the export to finish.
    const QString second = sandbox.path("MGCARD2");
    QDir().mkpath(second);
    answerCardChooser(second);
    sheet = open(samples, BuiltInModule::morphagene);
    button(*sheet, "selectCardButton")->click();
    button(*sheet, "confirmButton")->click();
    sheet.reset();
    // The sheet and its state are gone, so the end of the export can only be seen at the export
    // manager, which belongs to the fixture.
    ASSERT_TRUE(waitUntil([&] { return exportManager.exportStatus() == "Complete" && !exportManager.isExporting(); }));
    EXPECT_EQ(entries(second), (QStringList{"mg1.wav", "mg2.wav"}));
}

TEST_F(ExportSheetTest, AFullCardFailsTheSamplesThatDoNotFitAndLeavesNoPartialFile)
{
    const auto samples = collection("Loops", BuiltInModule::generic, [](const QString& root) {
        writeWav(root + "/a short.wav", 44100, 1, 0.2);
        writeWav(root + "/b long.wav", 44100, 1, 3.0); // about 260 KB
        writeWav(root + "/c short.wav", 44100, 1, 0.2);
    });
    const QString card = sandbox.path("SMALL");
    answerCardChooser(card);
    auto sheet = open(samples, BuiltInModule::generic);
    button(*sheet, "selectCardButton")->click();
    // The limit is 153,600 bytes. A short file takes about 17,640 bytes of audio (0.2 s x 44100 x
    // 2), so the first one fits, while the long one with some 264,600 does not.
    LimitedSpace space(card, 150 * 1024);
    // Where the space cannot be limited the export would simply succeed, so the test is skipped
    // with the reason given.
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    button(*sheet, "confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return finished(*sheet); }));
    settle();

    const ExportResult& result = *sheet->state().exportResult();
    // Fatal, because first() must not be called on an empty list.
    ASSERT_FALSE(result.failed.isEmpty());
    // Only the first failure is fixed. Whether the short file after it still gets through is left
    // open, so the number of failures is compared with the result instead of a constant.
    EXPECT_EQ(result.failed.first().sample->name(), "b long");
    const QStringList shown = results(*sheet);
    const qsizetype failedAt = shown.indexOf("Failed");
    // indexOf() gives -1 when the heading is not shown, and the number expected right after it
    // would then be read from the wrong place.
    ASSERT_GE(failedAt, 0) << shown.join(", ").toStdString();
    EXPECT_EQ(shown.at(failedAt + 1), QString::number(result.failed.size()));
    render(sheet.get(), "export-full-card");
    // Only whole files are on the card.
    const QStringList written = entries(card);
    EXPECT_TRUE(written.contains("a short.wav"));
    EXPECT_FALSE(written.contains("b long.wav"));
    // Each file that did arrive must equal its source, which a file cut short would not.
    for (const QString& name : written)
        EXPECT_EQ(bytes(card + "/" + name), bytes(sandbox.path("Loops") + "/" + name)) << name.toStdString();
}

// The results say which samples were left out or failed, and why: the first three of each with
// their reasons, then how many more.
TEST_F(ExportSheetTest, EachSkippedAndFailedSampleIsListedWithItsReason)
{
    const QString card = sandbox.path("CARD");
    const auto samples = collection("OT", BuiltInModule::octatrack, [&](const QString& root) {
        // Every name is also put on the card beforehand, with a shorter file. As overwriting is
        // off, these four samples are skipped.
        for (const QString name : {"a", "b", "c", "d"}) {
            writeWav(root + "/" + name + ".wav", 44100, 1, 0.1);
            writeWav(card + "/" + name + ".wav", 44100, 1, 0.05);
        }
        // 48000 Hz needs conversion, so this sample has to be decoded during the export, and that
        // is where the damage done to it later comes to light.
        writeWav(root + "/e broken.wav", 48000, 1, 0.1);
    });
    ASSERT_EQ(samples.size(), 5);
    // Damaged after it was analysed, so it still counts as one that conversion can fix.
    AudioFixtures::writeBytes(sandbox.path("OT") + "/e broken.wav", "not audio");
    answerCardChooser(card);
    auto sheet = open(samples, BuiltInModule::octatrack);
    button(*sheet, "selectCardButton")->click();
    button(*sheet, "confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return finished(*sheet); }));
    settle();

    const ExportResult& result = *sheet->state().exportResult();
    // Fatal, like the next check, because the first failure is read below and the list of texts is
    // built from these numbers.
    ASSERT_EQ(result.skipped.size(), 4);
    ASSERT_EQ(result.failed.size(), 1);
    // The reason is taken from the result itself, so the test does not depend on the exact wording
    // of the decoding error.
    const QString failure = "e broken: " + describe(result.failed.first().error);
    EXPECT_FALSE(describe(result.failed.first().error).isEmpty());
    // Four skipped samples give three lines and "1 more"; the single failure has no such line.
    EXPECT_EQ(results(*sheet), (QStringList{"Results", "Exported", "0", "Skipped", "4", "a: File already exists",
                                            "b: File already exists", "c: File already exists", "...and 1 more",
                                            "Failed", "1", failure, "Show in File Manager"}));
    render(sheet.get(), "export-skipped-and-failed");
}

// Checks an export that is refused as a whole before a file is written, and a second try from the
// same sheet with another bank.
TEST_F(ExportSheetTest, AnExportThatCannotStartShowsItsErrorAndMayBeRetried)
{
    const auto samples = collection("Squid2", BuiltInModule::squidSalmple, [](const QString& root) {
        writeWav(root + "/one.wav", 44100, 1, 0.1);
        writeWav(root + "/two.wav", 44100, 1, 0.1);
    });
    const QString card = sandbox.path("FULL");
    // Seven files in Bank 1 and the two samples make 9, one more than the limit of 8.
    for (int i = 1; i <= 7; ++i)
        writeWav(card + QString("/ALM022/Bank01/%1.wav").arg(i), 44100, 1, 0.01);
    answerCardChooser(card);
    auto sheet = open(samples, BuiltInModule::squidSalmple);
    button(*sheet, "selectCardButton")->click();
    auto* exportButton = button(*sheet, "confirmButton");
    exportButton->click();
    ASSERT_TRUE(waitUntil([&] { return finished(*sheet); }));
    settle();
    EXPECT_EQ(named<QLabel>(sheet.get(), "exportError")->text(),
              "Too many files: 7 existing + 2 new exceeds limit of 8");
    EXPECT_TRUE(named(sheet.get(), "exportError")->isVisibleTo(sheet.get()));
    // A refused export has an error but no results section, and the button stays "Export" instead
    // of turning into "Done".
    EXPECT_TRUE(results(*sheet).isEmpty());
    EXPECT_EQ(exportButton->text(), "Export");
    EXPECT_TRUE(exportButton->isEnabled());
    render(sheet.get(), "export-error");

    // Bank 2 is still empty, so the two new files fit.
    named<NumberStepper>(sheet.get(), "bankStepper")->upButton()->click();
    exportButton->click();
    settle();
    // The message must be gone once the retry has begun, before its outcome is waited for.
    EXPECT_FALSE(named(sheet.get(), "exportError")->isVisibleTo(sheet.get()));
    ASSERT_TRUE(waitUntil([&] { return finished(*sheet); }));
    EXPECT_EQ(entries(card + "/ALM022/Bank02"), (QStringList{"1_one.wav", "2_two.wav"}));
}

TEST_F(ExportSheetTest, DestinationsFollowTheCollectionType)
{
    CustomPreset preset;
    preset.id = "mine";
    preset.name = "My Sampler";
    // The preset store is shared by the whole process, so its content is kept here and put back
    // after the loop.
    const auto saved = PresetManager::shared().customPresets();
    // Gives the custom type "mine" a name to show: its card button reads "My Sampler", not the
    // identifier.
    PresetManager::shared().setCustomPresets({preset});
    struct Case {
        CollectionType type;
        QString button;
        QStringList destinations; // the picker's options; none when it is hidden
        QString chosen;           // the destination once a card is chosen
    };
    const Case cases[] = {
        {BuiltInModule::generic, "Select Generic SD Card", {}, "Folder"},
        {BuiltInModule::octatrack, "Select Octatrack SD Card", {}, "Folder"},
        {CollectionType::custom("mine"), "Select My Sampler SD Card", {}, "Folder"},
        {BuiltInModule::multigrain, "Select Multigrain SD Card", {"Global Wavs (/Wavs)", "Project Folder"},
         "Global Wavs (/Wavs)"},
        {BuiltInModule::morphagene, "Select Morphagene SD Card", {"Morphagene Reels", "Folder"}, "Morphagene Reels"},
        {BuiltInModule::squidSalmple, "Select Squid Salmple SD Card", {"Squid Bank", "Folder"}, "Squid Bank"},
    };
    const QString card = sandbox.path("ANY");
    QDir().mkpath(card);
    answerCardChooser(card);
    for (const Case& c : cases) {
        // Adds the collection type to each failure message, as all cases run through the same
        // checks.
        SCOPED_TRACE(c.type.identifier().toStdString());
        auto sheet = open({}, c.type);
        EXPECT_TRUE(shows(sheet.get(), c.button));
        auto* picker = named<QComboBox>(sheet.get(), "destinationPicker");
        QStringList options;
        // Visibility is part of the loop's condition, so a hidden picker counts as offering
        // nothing even if it holds entries.
        for (int i = 0; picker->isVisibleTo(sheet.get()) && i < picker->count(); ++i)
            options << picker->itemText(i);
        EXPECT_EQ(options, c.destinations);
        button(*sheet, "selectCardButton")->click();
        // A destination is set even where the picker is hidden: those types export into a plain
        // folder.
        EXPECT_EQ(ExportDestinationState::toString(sheet->state().destinations().destination()), c.chosen);
        // No samples: nothing to export, card or not.
        EXPECT_FALSE(button(*sheet, "confirmButton")->isEnabled());
    }
    // Reached only if nothing above returns early. The checks since the store was changed are
    // non-fatal; a fatal ASSERT among them would skip this step.
    PresetManager::shared().setCustomPresets(saved);

    // A Multigrain project goes from 1 to 48; a new card brings back the first destination.
    auto sheet = open({}, BuiltInModule::multigrain);
    button(*sheet, "selectCardButton")->click();
    auto* picker = named<QComboBox>(sheet.get(), "destinationPicker");
    picker->setCurrentIndex(picker->findText("Project Folder"));
    settle();
    auto* project = named<NumberStepper>(sheet.get(), "projectStepper");
    ASSERT_TRUE(project->isVisibleTo(sheet.get()));
    EXPECT_EQ(project->label(), "Project 1");
    // Set through the state because the stepper cannot go that far: 60 is brought down to the
    // highest project, 48.
    sheet->state().destinations().setProjectNumber(60);
    settle();
    EXPECT_EQ(project->label(), "Project 48");
    EXPECT_FALSE(project->upButton()->isEnabled());
    EXPECT_EQ(sheet->state().managerDestination(), ExportDestination::project(48));
    // The chooser answers with the same folder again, and still the destination goes back to the
    // first entry. The project number is kept at 48, though its stepper is hidden.
    button(*sheet, "changeCardButton")->click();
    settle();
    EXPECT_EQ(picker->currentText(), "Global Wavs (/Wavs)");
    EXPECT_FALSE(project->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->state().destinations().projectNumber(), 48);
}

// A verdict reached while the sheet is open is counted: the sheet hears of it through the
// samples' library.
TEST_F(ExportSheetTest, AVerdictReachedWhileTheSheetIsOpenIsCounted)
{
    const QString folder = sandbox.path("Loose");
    const SamplePtr pending = Sample::create(folder + "/pending.wav", folder);
    // This library is not in the manager, so it is passed to open() explicitly; the lookup there
    // searches only the manager's libraries.
    const SampleLibraryPtr loose = libraryListing(folder, {pending});
    auto sheet = open({pending}, BuiltInModule::digitakt, loose);
    EXPECT_EQ(count(*sheet, "validCount"), "0");
    // An empty list of issues is a verdict too, namely valid. Until it is set the sample counts as
    // not valid.
    pending->setValidation(SampleValidation(QList<ValidationIssue>{}));
    // Waits for the new count instead of reading it at once, as the sheet need not have updated by
    // the time setValidation() returns.
    EXPECT_TRUE(waitUntil([&] { return count(*sheet, "validCount") == "1"; }));
    EXPECT_EQ(count(*sheet, "willExportCount"), "1");
}

TEST_F(ExportSheetTest, SamplesAreCountedByWhatConversionCanFix)
{
    // Adds ".wav" to a name without an extension. With nullopt the sample gets no verdict at all,
    // which the sheet treats differently from an empty list of issues.
    auto sample = [&](const QString& name, std::optional<QList<ValidationIssue>> issues) {
        auto made = Sample::create(sandbox.path(name.contains('.') ? name : name + ".wav"));
        if (issues)
            made->setValidation(SampleValidation(*issues));
        return made;
    };
    const QList<SamplePtr> samples{
        sample("unanalysed", std::nullopt),
        sample("rate", QList<ValidationIssue>{ValidationIssue::WrongSampleRate{44100, 48000}}),
        sample("clean", QList<ValidationIssue>{}),
        sample("click", QList<ValidationIssue>{ValidationIssue::NonZeroStart{0.5f}}),
        sample("hard", QList<ValidationIssue>{ValidationIssue::TooLong{40, 33, true}}),
        // Valid, but the module's names end in ".wav": the export writes it as WAV.
        sample("loop.aif", QList<ValidationIssue>{}),
    };
    auto sheet = open(samples, BuiltInModule::digitakt);
    // clean and click are valid, as a start that is not at zero does not stop an export. rate and
    // loop.aif need conversion, unanalysed and hard cannot be exported, and so 2 + 2 = 4 will be.
    EXPECT_EQ(count(*sheet, "validCount"), "2");
    EXPECT_EQ(count(*sheet, "conversionCount"), "2");
    EXPECT_EQ(count(*sheet, "cannotExportCount"), "2");
    EXPECT_EQ(count(*sheet, "willExportCount"), "4");
    QStringList order;
    for (const SamplePtr& s : sheet->state().exportableSamples())
        order << s->name();
    // The valid samples come first and then those to be converted, each group in the order of the
    // list given to the sheet.
    EXPECT_EQ(order, (QStringList{"clean", "click", "rate", "loop"}));

    auto* truncate = named<QCheckBox>(sheet.get(), "truncateToggle");
    EXPECT_EQ(truncate->text(), "Truncate samples longer than 33s");
    withText<QCheckBox>(sheet.get(), "Convert incompatible files")->click();
    settle();
    EXPECT_FALSE(truncate->isVisibleTo(sheet.get()));
    // Turning conversion off hides the truncation box but leaves the option's value as it was.
    EXPECT_TRUE(sheet->state().options().truncateLongSamples());
    // Without conversion only clean and click are left.
    EXPECT_EQ(count(*sheet, "willExportCount"), "2");
    // Under its own name it is copied as it is.
    withText<QCheckBox>(sheet.get(), "Use Digitakt filename format")->click();
    settle();
    // loop.aif needed conversion only for the ".wav" name. With its own name it joins the valid
    // ones, leaving just rate to be converted, and that one stays out while conversion is off.
    EXPECT_EQ(count(*sheet, "validCount"), "3");
    EXPECT_EQ(count(*sheet, "conversionCount"), "1");
    EXPECT_EQ(count(*sheet, "willExportCount"), "3");
    sheet.reset();

    // No maximum duration, no truncation option.
    sheet = open(samples, BuiltInModule::blackbox);
    EXPECT_FALSE(named(sheet.get(), "truncateToggle")->isVisibleTo(sheet.get()));
    EXPECT_TRUE(shows(sheet.get(), "Use Blackbox filename format"));
}
