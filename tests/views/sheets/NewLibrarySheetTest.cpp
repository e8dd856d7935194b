/*
 * Drives the new-library sheet as a user would and checks what it shows and what ends up on disk.
 * The fixture opens a sheet over a test manager; its helpers find widgets by object name, act on
 * them and let pending events run, so field, maximum and preview can be compared straight after
 * each step. Text filtering and count parsing are tested without a sheet first, then previews per
 * module and per template, then the way from the Create button through the save panel to real
 * folders. Tests that expect a panel or an alert replace the failing default handlers before
 * opening the sheet that uses them.
 */
#include "SheetTestSupport.h"

#include "views/sheets/NewLibrarySheet.h"

#include "library/manager/LibraryManager.h"
#include "model/templates/PresetManager.h"
#include "support/TestSandbox.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

using namespace sheettest;

namespace {

// Members are built in declaration order, so the sandbox exists before the manager and outlives
// it. Sheets are locals of the tests and are gone before the fixture's members are destroyed.
class NewLibrarySheetTest : public ::testing::Test {
protected:
    // The callback writes into this fixture, so the returned sheet, owned by the caller, must not
    // outlive it. A false in presented afterwards means the sheet asked to be closed.
    std::unique_ptr<NewLibrarySheet> open()
    {
        auto sheet = std::make_unique<NewLibrarySheet>(manager, [this](bool value) { presented = value; }, nullptr,
                                                       dialogs);
        sheet->show();
        settle();
        return sheet;
    }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but the caller goes
    // on with the module that was chosen before.
    static void pick(NewLibrarySheet& sheet, const QString& name)
    {
        auto* picker = named<QComboBox>(&sheet, "modulePicker");
        const int index = picker->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        // Qt signals a change only when the index differs, so picking the current module again
        // does not bring back its default count.
        picker->setCurrentIndex(index);
        settle();
    }
    // Replaces the field's text as typing would.
    static void type(NewLibrarySheet& sheet, const QString& text)
    {
        auto* field = named<QLineEdit>(&sheet, "countField");
        // Selecting all and pressing Backspace empties the field even when the new text is empty,
        // since keyClicks then sends no key at all. Real key events are used because setText would
        // not emit textEdited.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        settle();
    }
    static QString field(const NewLibrarySheet& sheet) { return named<QLineEdit>(&sheet, "countField")->text(); }
    static QString preview(const NewLibrarySheet& sheet) { return named<QLabel>(&sheet, "structureDescription")->text(); }
    // isVisibleTo asks whether the field would show together with the sheet, so the answer does
    // not depend on the sheet itself being on screen.
    static bool countShown(const NewLibrarySheet& sheet) { return named(&sheet, "countField")->isVisibleTo(&sheet); }
    static QString maximum(const NewLibrarySheet& sheet) { return named<QLabel>(&sheet, "countMaximum")->text(); }

    TestSandbox sandbox;
    TestManager manager;
    // Any panel or alert fails the test until the test puts its own handler here.
    SheetDialogs dialogs = unexpectedDialogs();
    bool presented = true;
};

} // namespace

// The two functions treat digits differently: the filter keeps digits of other scripts, while the
// parser reads ASCII digits only. Arabic-Indic digits therefore stay in the field but count as
// unreadable.
TEST(NewLibraryCount, KeepsNumeralsAndReadsOnlyAsciiDigits)
{
    struct Filter {
        QString typed;
        QString kept;
    };
    // Dropped characters close up instead of ending the number, so "4.5" becomes 45 and "-3"
    // becomes 3.
    for (const Filter& c : {Filter{"1a2", "12"}, Filter{" 7", "7"}, Filter{"-3", "3"}, Filter{"4.5", "45"},
                            Filter{"\u0661\u0662", "\u0661\u0662"}, Filter{"x", ""}})
        EXPECT_EQ(NewLibraryState::filteredCountText(c.typed), c.kept) << c.typed.toStdString();

    struct Parse {
        QString text;
        int maximum;
        int count;
    };
    // Empty or unreadable text gives the maximum, and so does a number too long for an integer.
    // What can be read is held between 1 and the maximum: 0 becomes 1 and 500 becomes 48. The
    // lower bound wins when the two clash, so a maximum of 0 still gives 1.
    for (const Parse& c : {Parse{"", 48, 48}, Parse{"0", 48, 1}, Parse{"500", 48, 48}, Parse{"12", 48, 12},
                           Parse{"007", 48, 7}, Parse{"\u0661\u0662", 48, 48}, Parse{"99999999999999999999", 99, 99},
                           Parse{"5", 1, 1}, Parse{"3", 0, 1}})
        EXPECT_EQ(NewLibraryState::parseFolderCount(c.text, c.maximum), c.count) << c.text.toStdString();
}

TEST_F(NewLibrarySheetTest, ThePreviewFollowsTheModuleAndTheCount)
{
    auto sheet = open();
    EXPECT_EQ(named<QComboBox>(sheet.get(), "modulePicker")->currentText(), "Multigrain");
    EXPECT_EQ(named<QLabel>(sheet.get(), "countLabel")->text(), "Project folders");
    EXPECT_EQ(field(*sheet), "48");
    EXPECT_EQ(maximum(*sheet), "/ 48");
    EXPECT_EQ(preview(*sheet), "Creates /Wavs/, /Recs/, and /Project01-48/ folders");
    render(sheet.get(), "new-library-multigrain");
    QStringList modules;
    auto* picker = named<QComboBox>(sheet.get(), "modulePicker");
    for (int i = 0; i < picker->count(); ++i)
        modules << picker->itemText(i);
    // The order is checked too, since the picker's items are compared as a list.
    EXPECT_EQ(modules, (QStringList{"Multigrain", "Morphagene", "Squid Salmple", "Erica Sample Drum", "Radio Music",
                                    "Rample", "Blackbox", "Octatrack", "Digitakt"}));

    type(*sheet, "1a2");
    EXPECT_EQ(field(*sheet), "12");
    EXPECT_EQ(preview(*sheet), "Creates /Wavs/, /Recs/, and /Project01-12/ folders");
    // An empty field previews the full 48 folders, in line with the parser's answer for empty
    // text.
    type(*sheet, "");
    EXPECT_EQ(preview(*sheet), "Creates /Wavs/, /Recs/, and /Project01-48/ folders");
    // Leaves a 5 behind, so the first step below shows that changing the module loads the new
    // default, 10, instead of carrying the old count over.
    type(*sheet, "5");

    struct Step {
        QString module;
        QString typed; // nothing typed: the type's own default
        QString field;
        QString preview;
    };
    // For Rample each letter covers 100 kits, so the 150th has index 149 and is B49. Typing 9999
    // goes past the 26 * 100 = 2600 kits that exist: the preview stops at Z99 while the field
    // keeps what was typed. A count of 1 also switches to singular wording.
    const Step steps[] = {
        {"Rample", {}, "10", "Creates /A0-A9/ kit folders"},
        {"Rample", "1", "1", "Creates /A0/ kit folder"},
        {"Rample", "150", "150", "Creates /A0-B49/ kit folders"},
        {"Rample", "9999", "9999", "Creates /A0-Z99/ kit folders"},
        {"Squid Salmple", {}, "99", "Creates /ALM022/Bank01-99/ each with channel folders 1-8, and /ALM022/Pool/"},
        {"Squid Salmple", "3", "3", "Creates /ALM022/Bank01-03/ each with channel folders 1-8, and /ALM022/Pool/"},
        {"Radio Music", "16", "16", "Creates /01-16/ folders (stations)"},
        {"Radio Music", "1", "1", "Creates /01/ folder (first station)"},
        {"Multigrain", {}, "48", "Creates /Wavs/, /Recs/, and /Project01-48/ folders"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.module.toStdString() + " " + step.typed.toStdString());
        if (picker->currentText() != step.module)
            pick(*sheet, step.module);
        // Null means that nothing is typed; an empty but non-null string would count as typing and
        // clear the field.
        if (!step.typed.isNull())
            type(*sheet, step.typed);
        EXPECT_TRUE(countShown(*sheet));
        EXPECT_EQ(field(*sheet), step.field);
        EXPECT_EQ(preview(*sheet), step.preview);
    }

    struct Fixed {
        QString module;
        QString preview;
    };
    for (const Fixed& c : {Fixed{"Morphagene", "Creates empty folder for reels (mg1.wav - mgw.wav)"},
                           Fixed{"Erica Sample Drum", "Creates /SAMPLES/ folder (required by module)"},
                           Fixed{"Blackbox", "Creates /Presets/ and /Samples/ folders"},
                           Fixed{"Octatrack", "Creates /AUDIO/Project01/ folder"},
                           Fixed{"Digitakt", "Creates /Samples/ folder"}}) {
        pick(*sheet, c.module);
        EXPECT_FALSE(countShown(*sheet)) << c.module.toStdString();
        EXPECT_EQ(preview(*sheet), c.preview);
        // The count falls back to 1 for a fixed layout, even straight after Multigrain was left at
        // 48.
        EXPECT_EQ(sheet->state().folderCount(), 1);
    }
    render(sheet.get(), "new-library-digitakt");
}

TEST_F(NewLibrarySheetTest, TemplatesGiveTheirOwnCountAndSummary)
{
    using Type = CustomPreset::FolderStructure::StructureType;
    auto preset = [](const QString& id, std::optional<CustomPreset::FolderStructure> structure) {
        CustomPreset made;
        made.id = id;
        made.name = id;
        made.icon = "folder.fill";
        made.structure = structure;
        return made;
    };
    // No maxFolders at all differs from a limit of 0; the cases below cover both.
    auto rule = [](Type type, std::optional<int> maxFolders) {
        CustomPreset::FolderStructure structure;
        structure.type = type;
        structure.maxFolders = maxFolders;
        return structure;
    };
    // This manager is shared by the whole process, so its templates are kept here and put back at
    // the end for the tests that follow.
    const auto saved = PresetManager::shared().customPresets();
    // Each id doubles as the name, so one string serves both to pick the entry and to look the
    // template up again.
    PresetManager::shared().setCustomPresets({preset("Banks12", rule(Type::numberedFolders, 12)),
                                              preset("Open", rule(Type::namedFolders, std::nullopt)),
                                              preset("Flat", rule(Type::flat, std::nullopt)),
                                              preset("Zero", rule(Type::numberedFolders, 0))});
    auto sheet = open();
    struct Case {
        QString name;
        bool shown;
        QString field;
        QString maximum;
        int count;
    };
    // A numbered template starts at its own limit, 12 of 12. Without a limit the maximum is 99 and
    // the count starts at 1, and a limit of 0 is raised to 1. The flat template hides the field,
    // though its texts are still filled in.
    for (const Case& c : {Case{"Banks12", true, "12", "/ 12", 12}, Case{"Open", true, "1", "/ 99", 1},
                          Case{"Flat", false, "1", "/ 99", 1}, Case{"Zero", true, "1", "/ 1", 1}}) {
        SCOPED_TRACE(c.name.toStdString());
        pick(*sheet, c.name);
        EXPECT_EQ(countShown(*sheet), c.shown);
        EXPECT_EQ(named<QLabel>(sheet.get(), "countLabel")->text(), "Folders");
        EXPECT_EQ(field(*sheet), c.field);
        EXPECT_EQ(maximum(*sheet), c.maximum);
        EXPECT_EQ(sheet->state().folderCount(), c.count);
        // Compared with the template's own summary, so this checks that the sheet passes the text
        // on, not how it is worded.
        EXPECT_EQ(preview(*sheet), PresetManager::shared().preset(c.name)->structureSummary());
    }
    // The chosen template goes away while the sheet is open.
    pick(*sheet, "Banks12");
    PresetManager::shared().setCustomPresets({});
    settle();
    EXPECT_EQ(preview(*sheet), "Creates empty folder");
    EXPECT_FALSE(countShown(*sheet));
    EXPECT_EQ(sheet->state().folderCount(), 1);
    // The selection still names the removed template; only the preview and the count fall back.
    EXPECT_EQ(sheet->state().selectedCollectionType(), CollectionType::custom("Banks12"));
    PresetManager::shared().setCustomPresets(saved);
}

TEST_F(NewLibrarySheetTest, CreateClosesTheSheetThenMakesTheCollectionWhereTheUserSays)
{
    std::optional<SheetDialogs::SaveRequest> asked;
    const QString location = sandbox.path("Cards") + "/My Squid";
    dialogs.chooseSaveLocation = [&](const SheetDialogs::SaveRequest& request) {
        asked = request;
        return std::optional<QString>(location);
    };
    auto sheet = open();
    pick(*sheet, "Squid Salmple");
    type(*sheet, "2");
    // Return in the count field starts the creation just as the Create button does.
    QTest::keyClick(named(sheet.get(), "countField"), Qt::Key_Return);
    EXPECT_FALSE(presented);
    EXPECT_FALSE(sheet->isVisible());
    // The sheet is destroyed before the save panel's answer is awaited, so the rest of the
    // creation must not rely on it.
    sheet.reset();

    // Asserted, since the lines below read the optional and must not run while it is empty.
    ASSERT_TRUE(waitUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(asked->message, "Choose location and name for the new Squid Salmple library");
    EXPECT_EQ(asked->prompt, "Create");
    EXPECT_EQ(asked->nameLabel, "Library Name:");
    EXPECT_EQ(asked->proposedName, "Squid Salmple Library");
    ASSERT_TRUE(waitUntil([&] { return manager.selectedLibrary() && manager.selectedLibrary()->url() == location; }));
    EXPECT_EQ(manager.selectedLibrary()->collectionType(), CollectionType(BuiltInModule::squidSalmple));
    // Two banks of eight channel folders each, plus ALM022 and Pool, make 2 + 16 + 2 = 20 folders.
    // They are listed in plain string order to match the sorted result.
    const QStringList expected{"ALM022",   "ALM022/Bank01", "ALM022/Bank01/1", "ALM022/Bank01/2", "ALM022/Bank01/3",
                               "ALM022/Bank01/4", "ALM022/Bank01/5", "ALM022/Bank01/6", "ALM022/Bank01/7",
                               "ALM022/Bank01/8", "ALM022/Bank02", "ALM022/Bank02/1", "ALM022/Bank02/2",
                               "ALM022/Bank02/3", "ALM022/Bank02/4", "ALM022/Bank02/5", "ALM022/Bank02/6",
                               "ALM022/Bank02/7", "ALM022/Bank02/8", "ALM022/Pool"};
    QStringList made;
    QDirIterator it(location, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Cuts off the location and the slash after it. The iterator promises no order, hence the sort
    // below.
    while (it.hasNext())
        made << it.next().mid(location.size() + 1);
    made.sort();
    EXPECT_EQ(made, expected);
}

TEST_F(NewLibrarySheetTest, CancellingCreatesNothingAndAFailureIsShown)
{
    int panels = 0;
    // Captured by reference: while empty it stands for a cancelled panel, and the second half sets
    // it to a path without replacing the handler.
    std::optional<QString> answer;
    dialogs.chooseSaveLocation = [&](const SheetDialogs::SaveRequest&) {
        ++panels;
        return answer;
    };
    // Escape, the close button and a cancelled save panel create nothing.
    auto sheet = open();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(presented);
    // Set back to true, so that the next false can only come from the next sheet.
    presented = true;
    sheet = open();
    named<QPushButton>(sheet.get(), "closeButton")->click();
    EXPECT_FALSE(presented);
    presented = true;
    sheet = open();
    withText<QPushButton>(sheet.get(), "Create...")->click();
    ASSERT_TRUE(waitUntil([&] { return panels == 1; }));
    // Lets whatever follows the cancelled panel run first; checked too early, the empty library
    // list would prove nothing.
    settle();
    EXPECT_TRUE(manager.libraries().isEmpty());

    // A place where no folder can be made.
    const QString file = sandbox.path("file");
    // An ordinary file stands where the parent folder should be, so making Digitakt inside it
    // fails with the system's own error.
    AudioFixtures::writeBytes(file, "x");
    answer = file + "/Digitakt";
    QStringList alerts;
    // Title and detail go into one list, so the comparison below would also notice a second alert.
    dialogs.warn = [&](const QString& message, const QString& informative) { alerts << message << informative; };
    sheet = open();
    pick(*sheet, "Digitakt");
    withText<QPushButton>(sheet.get(), "Create...")->click();
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts, (QStringList{"Failed to create library", "Not a directory"}));
    EXPECT_TRUE(manager.libraries().isEmpty());
}
