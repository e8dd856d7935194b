/*
 * Drives the folder inspector and the bank name editor with paths in a sandbox and compares what
 * they show with the sample tree and with info.txt on disk. The early tests build a tree, by a
 * scan or by hand, and read the figures off the inspector's rows; the later ones follow a name
 * from typed text through the editor's model to the file and back. File work runs on a background
 * pool, so a test awaits the model's task or polls with waitUntil before it looks. A PoolGate
 * holds that pool where the moment before a read or write ends is the point.
 */
#include "InspectorTestSupport.h"

#include "platform/BackgroundPool.h"
#include "platform/SecurityScopedAccess.h"
#include "support/PoolGate.h"
#include "support/LibrarySamples.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/blocks/StatRow.h"
#include "views/inspector/library/FolderInspector.h"
#include "views/inspector/library/SquidBankInfoEditor.h"
#include "views/inspector/library/SquidBankInfoEditorState.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>


using namespace managertest;

namespace folder_inspector_test {
namespace {

// A file that can't be opened gives a marker instead of an empty array, so a comparison tells a
// missing name file from one saved empty.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Flattens the rows to strings such as "Valid=1", so that one list comparison checks labels,
// figures and row order together.
QStringList values(const QList<StatRow*>& rows)
{
    QStringList out;
    for (StatRow* row : rows)
        out << row->label() + "=" + row->value();
    return out;
}

class FolderInspectorTest : public ::testing::Test {
protected:
    // Declared first because the two paths below are built from it: members are initialised in the
    // order of their declaration.
    TestSandbox sandbox;
    QString bank = sandbox.path("Card/ALM022/Bank01");
    QString info = bank + "/info.txt";

    // Only the folder is made. Until a test writes info.txt the bank has no name file, which the
    // model has to load as an empty name.
    void SetUp() override { QDir().mkpath(bank); }
};

} // namespace

// The pairs fix the rule for a bank's name: "Bank" with a capital B, then a number with white
// space, a hyphen or nothing before it, and at most white space after it. "Bank 3a" fails on its
// letter, "bank3" on its case and "Banks" for want of digits.
TEST_F(FolderInspectorTest, OnlyAFolderNamedLikeABankGetsTheNameEditor)
{
    // Library type plays no part: these are folders of a Generic collection.
    const QList<std::pair<QString, bool>> names{
        {"Bank 3", true}, {"Bank07", true}, {"Bank\t12 ", true}, {"Bank-2", true},
        {"bank3", false}, {"Bank", false},  {"Bank 3a", false},  {"Banks", false}};
    auto library = collection(sandbox.path("Lib"));
    for (const auto& [name, isBank] : names) {
        auto folder = FileSystemItem::create(sandbox.path("Lib/" + name), true);
        folder->setChildren(QList<FileSystemItemPtr>{});
        FolderInspector inspector(folder, library);
        EXPECT_EQ(inspector.header()->subtitle(), isBank ? "Squid Salmple Bank" : "Folder") << name.toStdString();
        // A folder that is no bank has no editor at all, not a hidden one.
        EXPECT_EQ(inspector.bankEditor() != nullptr, isBank) << name.toStdString();
        EXPECT_EQ(inspector.header()->title(), name);
    }
}

// The figures count every sample, ignored or not yet analysed too, by its verdict alone.
TEST_F(FolderInspectorTest, ContentsAreTheLibrarysCountsOfTheFolder)
{
    const QString root = sandbox.path("Lib");
    writeAudio(root + "/Kit/a.wav");
    // The rate of b.wav has to be converted for this library's module, and broken.wav holds no
    // audio. With a.wav the folder so has one sample of each outcome, spread over two levels.
    writeAudio(root + "/Kit/Sub/b.wav", 48000);
    touch(root + "/Kit/broken.wav", "no");
    TestManager manager;
    auto library = collection(root, BuiltInModule::squidSalmple);
    QCoro::waitFor(manager.scanLibrary(library, false));
    const FileSystemItemPtr kit = LibraryTree::findFolderItem(root + "/Kit", library->rootItems());
    ASSERT_TRUE(kit);
    const SamplePtr a = library->sampleAt(root + "/Kit/a.wav");
    ASSERT_TRUE(a);
    // Neither flag may take a.wav out of the figures: it stays the 1 in "Valid=1". The unreadable
    // sample is in neither verdict figure, so those add up to 2 of 3.
    a->setIsIgnored(true);
    a->setIsAnalyzed(false);

    FolderInspector inspector(kit, library);
    EXPECT_EQ(values(inspector.contents()), QStringList({"Samples=3", "Valid=1", "Needs Conversion=1"}));
    EXPECT_TRUE(library->counts().isKept(*kit)) << "read from what the library keeps";
    EXPECT_EQ(inspector.locationLabel()->text(), root + "/Kit");
    inspector.resize(250, 300);
    saveRender(inspector, "folder-inspector");

    // A filter's narrowed copy of a folder is no node of the tree: it is counted as it stands.
    const FileSystemItemPtr sub = LibraryTree::findFolderItem(root + "/Kit/Sub", library->rootItems());
    ASSERT_TRUE(sub);
    // Only Sub goes into the copy, which leaves b.wav alone: 1 sample, 0 valid, 1 to convert.
    // Using the counts kept for Kit would show 3 samples here.
    FolderInspector narrowed(FileSystemItem::narrowedCopy(*kit, {sub}), library);
    EXPECT_EQ(values(narrowed.contents()), QStringList({"Samples=1", "Valid=0", "Needs Conversion=1"}));
}

TEST_F(FolderInspectorTest, ContentsFollowTheLibrarysChanges)
{
    // Kit holds a, Sub/b and a sample never analysed; c lies outside it.
    auto library = collection(sandbox.path("Lib"));
    auto sampleIn = [&](const QString& folder, const QString& name) {
        return Sample::create(sandbox.path("Lib/" + folder + "/" + name), library->url());
    };
    const SamplePtr a = sampleIn("Kit", "a.wav"), b = sampleIn("Kit/Sub", "b.wav"), never = sampleIn("Kit", "n.wav");
    const SamplePtr c = sampleIn("Other", "c.wav"), added = sampleIn("Kit", "added.wav");
    auto kit = FileSystemItem::create(sandbox.path("Lib/Kit"), true);
    auto sub = FileSystemItem::create(sandbox.path("Lib/Kit/Sub"), true);
    sub->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create(b)});
    kit->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create(a), sub, FileSystemItem::create(never)});
    auto other = FileSystemItem::create(sandbox.path("Lib/Other"), true);
    other->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create(c)});
    // The library lists every sample of its tree, as a scan or an import leaves it.
    library->setRootItems({kit, other});
    // `added` is listed by the library from the start but has no node in the tree yet. The first
    // figures say 3 samples, not 4, so they come from the folder's nodes and not from matching
    // paths.
    setJoinedSamples(*library, {a, b, never, c, added});

    FolderInspector inspector(kit, library);
    EXPECT_EQ(values(inspector.contents()), QStringList({"Samples=3", "Valid=0", "Needs Conversion=0"}));

    const SampleValidation valid;
    const SampleValidation needsConversion({ValidationIssue::wrongBitDepth(24, 16)});
    // The steps build on each other: each change starts from the state the one before it left, and
    // `shown` is the total after all of them so far. Moving or dropping a step changes the figures
    // of those after it.
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList shown;
    } steps[] = {
        {"a verdict deep down", [&] { b->setValidation(valid); }, {"Samples=3", "Valid=1", "Needs Conversion=0"}},
        {"two verdicts in one turn",
         [&] {
             // c lies outside Kit, so its verdict must leave Valid at 1; only a's moves a figure,
             // Needs Conversion from 0 to 1.
             c->setValidation(valid);
             a->setValidation(needsConversion);
         },
         {"Samples=3", "Valid=1", "Needs Conversion=1"}},
        {"a sample added to the folder",
         [&] {
             QList<FileSystemItemPtr> children = *kit->children();
             children.append(FileSystemItem::create(added));
             kit->setChildren(children);
         },
         {"Samples=4", "Valid=1", "Needs Conversion=1"}},
        {"a verdict for the added sample", [&] { added->setValidation(valid); }, {"Samples=4", "Valid=2", "Needs Conversion=1"}},
        // Out of the tree, its node is counted apart and still follows its samples' verdicts.
        {"the folder gone from the tree", [&] { library->setRootItems({other}); },
         {"Samples=4", "Valid=2", "Needs Conversion=1"}},
        {"a verdict under the folder gone", [&] { never->setValidation(needsConversion); },
         {"Samples=4", "Valid=2", "Needs Conversion=2"}},
    };
    for (const auto& step : steps) {
        step.change();
        // The inspector may catch up only in a later turn of the event loop, so the figures are
        // polled up to a limit instead of read once.
        EXPECT_TRUE(waitUntil([&] { return values(inspector.contents()) == step.shown; }, 2000)) << step.what;
    }
}

TEST_F(FolderInspectorTest, BankNameIsCutToEightCharactersAndWrittenAsThemExactly)
{
    SquidBankInfoEditorState model(bank, std::nullopt);
    QCoro::waitFor(model.loadBankName());
    EXPECT_EQ(model.bankName(), "");
    // (typed, kept in the field): characters are what the user sees, not bytes or code units.
    const QList<std::pair<QString, QString>> cuts{
        {"ABCDEFGHIJ", "ABCDEFGH"},
        {" kick ", " kick "},
        {QString::fromUtf8("éèêëàâäôö"), QString::fromUtf8("éèêëàâäô")},
        {QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"),
         QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")},
        {QString::fromUtf8("🥁🥁🥁🥁🥁🥁🥁🥁🥁"), QString::fromUtf8("🥁🥁🥁🥁🥁🥁🥁🥁")},
    };
    // The cut happens in setBankName, before anything is saved. An e with a combining accent is
    // two code units but one character, so nine of them become eight; a cut after eight units
    // would leave only four.
    for (const auto& [typed, kept] : cuts) {
        model.setBankName(typed);
        EXPECT_EQ(model.bankName(), kept);
        QCoro::waitFor(model.saveBankName());
        EXPECT_EQ(contentOf(info), kept.toUtf8()); // UTF-8, no BOM, no line end
        EXPECT_FALSE(model.isModified());
    }
    // Reads what the last pair left in the file, so the drums have to stay at the end of the list.
    EXPECT_EQ(contentOf(info).size(), 32); // eight four-byte drums

    model.setBankName("");
    QCoro::waitFor(model.saveBankName());
    EXPECT_EQ(QFileInfo(info).size(), 0);

    // Spaces at the ends are written as typed but don't survive a reload: the file holds six
    // characters and the model then four.
    model.setBankName(" Kick ");
    QCoro::waitFor(model.saveBankName());
    EXPECT_EQ(contentOf(info), " Kick ");
    QCoro::waitFor(model.loadBankName());
    EXPECT_EQ(model.bankName(), "Kick"); // the reader trims
}

TEST_F(FolderInspectorTest, ALongFileLoadsByItsFirstLineAndIsReplacedWhole)
{
    touch(info, "Snares  \r\nsecond line\nthird\n");
    SquidBankInfoEditorState model(bank, std::nullopt);
    QCoro::waitFor(model.loadBankName());
    EXPECT_EQ(model.bankName(), "Snares");
    EXPECT_FALSE(model.isModified());
    // Loading shortened the text, yet that doesn't count as a change. If it did, this submit would
    // lose the other lines of a file nobody had edited.
    QCoro::waitFor(model.submit()); // unchanged: nothing is written
    EXPECT_EQ(contentOf(info), "Snares  \r\nsecond line\nthird\n");
    model.setBankName("Hats");
    QCoro::waitFor(model.submit());
    EXPECT_EQ(contentOf(info), "Hats");
}

// A card whose info.txt links elsewhere: the save replaces the link and leaves its target be.
TEST_F(FolderInspectorTest, SavingReplacesALinkedNameFileInsteadOfWritingThroughIt)
{
    const QString elsewhere = sandbox.path("Documents/important.txt");
    touch(elsewhere, "precious");
    // QFile::link takes the target first and the link's name second, so info.txt becomes the link.
    ASSERT_TRUE(QFile::link(elsewhere, info));
    SquidBankInfoEditorState model(bank, std::nullopt);
    model.setBankName("Kick");
    QCoro::waitFor(model.saveBankName());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(contentOf(elsewhere), "precious");
    // Opening info.txt would follow a link, so its content alone can't tell a replaced link from
    // one written through. The file type is checked for that.
    const QFileInfo written(info);
    EXPECT_FALSE(written.isSymLink());
    EXPECT_TRUE(written.isFile());
    EXPECT_EQ(contentOf(info), "Kick");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(bank).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"info.txt"});
}

TEST_F(FolderInspectorTest, AFailedSaveShowsItsReasonAndKeepsTheButtons)
{
    const QString library = sandbox.path("Card");
    SquidBankInfoEditor editor(bank, library);
    editor.resize(250, 120);
    editor.show();
    QCoro::waitFor(editor.model()->loadBankName()); // the load the showing started is overtaken
    // isVisibleTo(&editor) asks whether the button would show if the editor did, so the answer
    // doesn't hang on the window being on screen.
    EXPECT_FALSE(editor.saveButton()->isVisibleTo(&editor));
    EXPECT_EQ(editor.field()->placeholderText(), "Enter bank name (max 8 chars)");
    EXPECT_EQ(editor.hint()->text(), "Stored in info.txt (first 8 characters)");

    QTest::keyClicks(editor.field(), "ABCDEFGHIJ");
    EXPECT_EQ(editor.field()->text(), "ABCDEFGH");
    EXPECT_TRUE(editor.saveButton()->isVisibleTo(&editor));
    EXPECT_TRUE(editor.revertButton()->isVisibleTo(&editor));

    // The card was taken out meanwhile.
    ASSERT_TRUE(QDir(bank).removeRecursively());
    editor.saveButton()->click();
    // The click itself turns isSaving on, so this wait can't end before the save has been tried.
    ASSERT_TRUE(waitUntil([&] { return !editor.model()->isSaving(); }));
    EXPECT_EQ(editor.model()->errorMessage(), "Failed to save: No such file or directory");
    EXPECT_TRUE(editor.errorLabel()->isVisibleTo(&editor));
    EXPECT_EQ(editor.errorLabel()->text(), "Failed to save: No such file or directory");
    EXPECT_TRUE(editor.saveButton()->isVisibleTo(&editor));
    // Access taken and given back, by the save and by the overtaken read, which may end later.
    EXPECT_TRUE(waitUntil([&] { return SecurityScopedAccess::openCount(library) == 0; }));
    saveRender(editor, "bank-name-failed");

    // Revert restores the stored name and leaves the message.
    editor.revertButton()->click();
    // The stored name is still the empty one from the load, as the failed save didn't replace it.
    EXPECT_EQ(editor.field()->text(), "");
    EXPECT_FALSE(editor.saveButton()->isVisibleTo(&editor));
    EXPECT_TRUE(editor.errorLabel()->isVisibleTo(&editor));

    // With the folder back, the same editor can save again. Return submits like the save button,
    // and success clears the message and hides the button.
    QDir().mkpath(bank);
    QTest::keyClicks(editor.field(), "Kick");
    QTest::keyClick(editor.field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !editor.model()->isSaving(); }));
    EXPECT_EQ(contentOf(info), "Kick");
    EXPECT_FALSE(editor.errorLabel()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.saveButton()->isVisibleTo(&editor));
}

TEST_F(FolderInspectorTest, AnotherBankFolderLoadsItsOwnNameAndDropsTyping)
{
    const QString second = sandbox.path("Card/ALM022/Bank02");
    touch(second + "/info.txt", "Pads");
    touch(info, "Drums");
    SquidBankInfoEditor editor(bank, std::nullopt);
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.field()->text() == "Drums"; }));
    // Leaves the field edited and unsaved when the folder changes; the X must reach neither the
    // other bank's field nor a file.
    QTest::keyClicks(editor.field(), "X");
    {
        // A read the pool finishes at once is taken without a wait; holding it shows the moment between.
        PoolGate gate(BackgroundPools::fileWork());
        editor.setFolder(second, std::nullopt);
        EXPECT_EQ(editor.field()->text(), ""); // not the other bank's name while this one's is read
    }
    ASSERT_TRUE(waitUntil([&] { return editor.field()->text() == "Pads"; }));
    EXPECT_FALSE(editor.saveButton()->isVisibleTo(&editor));
    EXPECT_EQ(contentOf(info), "Drums");
}

// The card may be slow or gone: the window never waits on the name file.
TEST_F(FolderInspectorTest, TheNameFileIsReadAndWrittenOffTheMainThread)
{
    const QString second = sandbox.path("Card/ALM022/Bank02");
    touch(second + "/info.txt", "Pads");
    touch(info, "Drums");
    SquidBankInfoEditor editor(bank, std::nullopt);
    {
        // Taken before show(), because showing starts the read, which could otherwise be done
        // before the gate is in place.
        PoolGate gate(BackgroundPools::fileWork());
        editor.show(); // returns with the read still held
        // Gives a result that had already arrived the chance to reach the field. It stays empty,
        // so the read is still waiting in the pool.
        QCoreApplication::processEvents();
        EXPECT_EQ(editor.field()->text(), "");
        EXPECT_FALSE(editor.saveButton()->isVisibleTo(&editor));
    }
    ASSERT_TRUE(waitUntil([&] { return editor.field()->text() == "Drums"; }));
    editor.setFolder(second, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return editor.field()->text() == "Pads"; }));

    // Puts the cursor behind the last letter, so that the mark is appended and gives "Pads!".
    QTest::keyClick(editor.field(), Qt::Key_End);
    QTest::keyClicks(editor.field(), "!");
    {
        PoolGate gate(BackgroundPools::fileWork());
        // The click returns with the write still held. The button is disabled meanwhile, so
        // another click can't start a second save, and the file has its old text.
        editor.saveButton()->click();
        EXPECT_TRUE(editor.model()->isSaving());
        EXPECT_FALSE(editor.saveButton()->isEnabled());
        EXPECT_EQ(contentOf(second + "/info.txt"), "Pads");
    }
    ASSERT_TRUE(waitUntil([&] { return !editor.model()->isSaving(); }));
    EXPECT_EQ(contentOf(second + "/info.txt"), "Pads!");
    // Enabled and visible are separate: the button is enabled again because the save has ended,
    // and hidden because nothing is left to save.
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    EXPECT_FALSE(editor.saveButton()->isVisibleTo(&editor));
    EXPECT_EQ(contentOf(info), "Drums");
}

} // namespace folder_inspector_test
