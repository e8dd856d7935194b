/*
 * Exercises the rows of the sample browser: clicks, menus, renames, status counts and marks,
 * repainting, the validation banner and the name shown while dragging a folder. The fixture opens
 * a small in-memory library; the tests act on the model's parts, such as its selection, row list
 * and rename, then read the outcome from the window, the player and lists that record calls. Row
 * numbers shift as folders open or a search narrows the tree, so rows are usually looked up by
 * path just before use. Where the model puts work off, settle(), runPending() or a timed wait must
 * come before the check.
 */
#include "BrowserTestSupport.h"

#include "model/library/StatusCounts.h"
#include "support/AudioFixtures.h"
#include "views/browser/header/LibraryValidationBanner.h"
#include "views/browser/rows/FolderDragPreviewView.h"
#include "views/browser/rows/RenameRules.h"
#include "views/browser/rows/StatusMark.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/common/TextEditingState.h"
#include "views/common/style/ColorNames.h"
#include "support/WalkedCounts.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace browsertest;

//   kick.wav, Snare.wav, hat.wav
//   Kits/      a.wav, Sub/ (b.wav), info.txt
class RowsTest : public BrowserModelTest {
protected:
    // Every path is stored below "/lib", so an item's full path is its name here with five
    // characters, "/lib/", in front. Tests that strip the root rely on that length.
    MemoryLibrary lib{"/lib", {"kick.wav", "Snare.wav", "hat.wav", "Kits/a.wav", "Kits/Sub/b.wav", "Kits/info.txt"}};
    SamplePtr kick, snare, hat;
    // Paths handed to the two desktop callbacks set in SetUp, kept in call order, so a test can
    // check a menu action without a file manager or an editor starting.
    QStringList revealed, opened;

    // The base SetUp comes first because the model used below belongs to the base fixture. The
    // callbacks capture this fixture and write into its lists, so they must not be called once it
    // is gone.
    void SetUp() override
    {
        BrowserModelTest::SetUp();
        kick = lib.sample("kick.wav");
        snare = lib.sample("Snare.wav");
        hat = lib.sample("hat.wav");
        open(lib.library);
        model->setDesktopServices({[this](const QString& at) { revealed << at; },
                                   [this](const QString& at) { opened << at; }});
    }

    // Turns a row's menu into text that can be compared in one go: an entry without a label is a
    // separator and becomes "-", the others become "label [symbol]". The menu is built anew on
    // each call, so a change of state between two calls shows.
    QStringList menu(int row)
    {
        QStringList out;
        for (const SampleBrowserState::MenuEntry& entry : model->contextMenu(row))
            out << (entry.label.isEmpty() ? "-" : entry.label + " [" + entry.symbol + "]");
        return out;
    }

    // Runs the first entry with this exact label and returns at once. Falling out of the loop
    // means no entry matched, which marks the test failed but lets it carry on.
    void trigger(int row, const QString& label)
    {
        for (const SampleBrowserState::MenuEntry& entry : model->contextMenu(row))
            if (entry.label == label)
                return entry.action();
        ADD_FAILURE() << "no menu item " << label.toStdString();
    }
};

// Each case puts the window, the player and the range anchor into a known state, clicks one row
// and compares the selection, the inspected sample and the shown sample. The cases share one
// window, so whatever a case may change has to be set again at the top of the loop.
TEST_F(RowsTest, ClicksSelectByTheirModifiersShiftBeforeControl)
{
    struct Case {
        const char* name;
        QSet<QUuid> before;
        bool folderSelected;
        SamplePtr target;
        Qt::KeyboardModifiers modifiers;
        // The whole selection expected after the click, not just what was added: the second case
        // starts with kick and a folder and must end with hat alone.
        QSet<QUuid> after;
        bool inspects; // becomes the inspected and shown sample
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const QList<Case> cases{
        {"plain on a member of several", {kick->id(), snare->id()}, false, snare, none, {kick->id(), snare->id()}, true},
        {"plain with folder and others", {kick->id()}, true, hat, none, {hat->id()}, true},
        {"control on the only one", {kick->id()}, false, kick, Qt::ControlModifier, {}, false},
        {"control adds", {kick->id()}, false, hat, Qt::ControlModifier, {kick->id(), hat->id()}, false},
        // Shift with Control is Shift: a range from the anchor (kick) to hat.
        {"shift and control", {kick->id()}, false, hat, Qt::ShiftModifier | Qt::ControlModifier,
         {kick->id(), snare->id(), hat->id()}, false},
    };
    for (const Case& c : cases) {
        window.selectedSampleIDs.set(c.before);
        window.selectedFolderItem.set(c.folderSelected ? lib.item("Kits") : nullptr);
        window.inspectedSample.set(nullptr);
        // The anchor starts on kick in each case. The Shift case needs it there: its range ends at
        // hat, and snare, which is neither end, has to come along.
        model->selection().setLastClickedSampleID(kick->id());
        // With kick on show beforehand, a click that should not inspect is caught if the player
        // moves to another sample.
        player->showSample(kick);
        // mid(5) cuts "/lib/" off the url, so "/lib/hat.wav" becomes "hat.wav", the form row() is
        // given elsewhere.
        model->selection().clickRow(row(c.target->url().mid(5)), c.modifiers);
        EXPECT_EQ(window.selectedSampleIDs.value, c.after) << c.name;
        EXPECT_EQ(window.inspectedSample.value, c.inspects ? c.target : nullptr) << c.name;
        EXPECT_EQ(player->displayedSample(), c.inspects ? c.target : kick) << c.name;
        // The click that starts with a folder selected is a plain one, so the clearing of the
        // folder is checked only for clicks that inspect.
        if (c.inspects) {
            EXPECT_EQ(window.selectedFolderItem.value, nullptr) << c.name;
        }
        // A click without Shift leaves the anchor on its own target, ready for a later range. The
        // Shift case makes no demand on where the anchor ends up.
        if (!(c.modifiers & Qt::ShiftModifier)) {
            EXPECT_EQ(model->selection().lastClickedSampleID(), c.target->id()) << c.name;
        }
    }
}

// The circle and the play button sit in the same row but differ in effect: the circle changes only
// the selection, while the play button also makes its sample the inspected and shown one.
TEST_F(RowsTest, TheCircleTogglesWithoutInspectingAndThePlayButtonSelectsThenPlays)
{
    model->selection().pressSelectionCircle(row("hat.wav"), Qt::NoModifier);
    EXPECT_EQ(window.selectedSampleIDs.value, QSet<QUuid>{hat->id()});
    EXPECT_EQ(window.inspectedSample.value, nullptr);
    // A second press with the same modifiers undoes the first, where a plain click on a selected
    // row would leave it selected.
    model->selection().pressSelectionCircle(row("hat.wav"), Qt::NoModifier);
    EXPECT_TRUE(window.selectedSampleIDs.value.isEmpty());

    // Also while its name is being edited.
    model->rowList().beginRename(row("kick.wav"));
    // A plain click on a row being renamed is ignored, as a later test checks, so the play button
    // must not depend on that same path.
    model->selection().pressPlayButton(row("kick.wav"), Qt::NoModifier);
    EXPECT_EQ(window.inspectedSample.value, kick);
    EXPECT_EQ(player->displayedSample(), kick);
}

TEST_F(RowsTest, FolderClicksToggleTheSelectedFolderAndDoubleClicksItsExpansion)
{
    // Starts with kick both selected and inspected, because a folder click treats the two
    // differently: it ends the inspection but leaves the selected samples as they are.
    window.selectedSampleIDs.set({kick->id()});
    window.inspectedSample.set(kick);
    model->selection().clickRow(row("Kits"), Qt::NoModifier);
    EXPECT_EQ(window.selectedFolderItem.value, lib.item("Kits"));
    EXPECT_EQ(window.inspectedSample.value, nullptr);
    EXPECT_EQ(window.selectedSampleIDs.value, QSet<QUuid>{kick->id()});
    // The second click on the same folder takes the selection away again instead of keeping it.
    model->selection().clickRow(row("Kits"), Qt::NoModifier);
    EXPECT_EQ(window.selectedFolderItem.value, nullptr);

    model->selection().doubleClickRow(row("Kits"));
    EXPECT_TRUE(model->rowList().isExpanded(row("Kits")));
    model->selection().doubleClickRow(row("Kits"));
    EXPECT_FALSE(model->rowList().isExpanded(row("Kits")));

    // Closing a parent keeps its open subfolders open for when it reopens.
    model->rowList().setExpandedFolderIDs({lib.item("Kits")->id(), lib.item("Kits/Sub")->id()});
    model->selection().toggleDisclosure(row("Kits"));
    // row() gives -1 for an item that is not laid out. Here b.wav is hidden because its
    // grandparent Kits is closed, although Kits/Sub is still marked as open.
    EXPECT_EQ(row("Kits/Sub/b.wav"), -1);
    model->selection().toggleDisclosure(row("Kits"));
    EXPECT_GE(row("Kits/Sub/b.wav"), 0);
}

TEST_F(RowsTest, ARenamingRowIgnoresSingleClicksAndABanksNameFileSelectsItsFolder)
{
    model->rowList().beginRename(row("hat.wav"));
    model->selection().clickRow(row("hat.wav"), Qt::NoModifier);
    EXPECT_TRUE(window.selectedSampleIDs.value.isEmpty());
    // Ends the rename before the second half, so that no open name field has a say in the clicks
    // that follow.
    model->rename().cancelRename();

    // kick is inspected so that the last check means something: choosing a folder through its name
    // file keeps the inspection, unlike a click on the folder's own row.
    window.inspectedSample.set(kick);
    model->rowList().setExpandedFolderIDs({lib.item("Kits")->id()});
    model->selection().clickRow(row("Kits/info.txt"), Qt::NoModifier);
    // Stops the test here if nothing was selected, since the next line dereferences the pointer.
    ASSERT_TRUE(window.selectedFolderItem.value);
    // The selected node is a different object from the library's, so folders have to be compared
    // by id; comparing pointers would call the same folder two different ones.
    EXPECT_EQ(window.selectedFolderItem.value->id(), lib.item("Kits")->id());
    EXPECT_NE(window.selectedFolderItem.value, lib.item("Kits")); // a node made for it
    EXPECT_EQ(window.inspectedSample.value, kick);
}

TEST_F(RowsTest, DoubleClickingAPausedSamplePlaysItAgainFromTheStart)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/tone.wav";
    // The player needs a file it can really open, so a one-second WAV is written first, and the
    // library is then rooted at the temporary folder so that its url leads to that file.
    ASSERT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(1.0)));
    MemoryLibrary real(folder.path(), {"tone.wav"});
    // Replaces the fixture's library in the window, after which the row list holds this one
    // sample. The fixture's own samples have no rows from here on.
    window.library.set(real.library);
    const SamplePtr tone = real.sample("tone.wav");
    // Starting at 0.5 and pausing leaves the position away from zero. A double click that merely
    // resumed would carry on from there and fail the position check below.
    player->play(tone, 0.5);
    player->pause();
    model->selection().doubleClickRow(model->rowList().rowIndex(tone->url()));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->playbackPosition(), 0);
}

// The menus are asked for again after each change, which shows that labels and symbols follow the
// item's present state and are not kept from an earlier call.
TEST_F(RowsTest, MenusReadTheStateOfTheMomentTheyOpen)
{
    EXPECT_EQ(menu(row("kick.wav")),
              (QStringList{"Play [play.fill]", "-", "Rename [pencil]", "Show in File Manager [folder]", "-",
                           "Ignore [eye.slash]", "-", "Delete [trash]"}));
    // A folder offers neither Play nor Ignore, and the separators that would set those apart go
    // with them.
    EXPECT_EQ(menu(row("Kits")),
              (QStringList{"Rename [pencil]", "Show in File Manager [folder]", "-", "Delete [trash]"}));
    // info.txt has a row only while Kits is open; without this step the lookups below would find
    // none.
    model->rowList().setExpandedFolderIDs({lib.item("Kits")->id()});
    EXPECT_EQ(menu(row("Kits/info.txt")), (QStringList{"Show in File Manager [folder]", "Open in Editor [doc.text]"}));
    trigger(row("Kits/info.txt"), "Show in File Manager");
    trigger(row("Kits/info.txt"), "Open in Editor");
    EXPECT_EQ(revealed, QStringList{"/lib/Kits/info.txt"});
    EXPECT_EQ(opened, QStringList{"/lib/Kits/info.txt"});

    hat->setIsIgnored(true);
    // Index 5 counts separators too: Play, "-", Rename, Show in File Manager, "-", and then the
    // ignore entry.
    EXPECT_EQ(menu(row("hat.wav"))[5], "Unignore [eye]");
    trigger(row("hat.wav"), "Unignore");
    // The menu action passes the sample's id on to the window, which here records it.
    EXPECT_EQ(window.toggledIgnore, QList<QUuid>{hat->id()});
    // Delete only raises the alert and notes which item it is about. For a sample that item's id
    // is its url.
    trigger(row("hat.wav"), "Delete");
    EXPECT_TRUE(model->alerts().isDeleteAlertPresented());
    EXPECT_EQ(model->alerts().itemToDelete()->id(), hat->url());
}

// Two files are needed: with one playing, the other row must still say Play, so the label depends
// on the sample and not just on the player being busy. After the pause the first row says Play
// again as well.
TEST_F(RowsTest, PauseIsOfferedOnlyForTheSamplePlayingNow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(AudioFixtures::write(folder.path() + "/one.wav", AudioFixtures::Spec::seconds(1.0)));
    ASSERT_TRUE(AudioFixtures::write(folder.path() + "/two.wav", AudioFixtures::Spec::seconds(1.0)));
    MemoryLibrary real(folder.path(), {"one.wav", "two.wav"});
    window.library.set(real.library);
    player->play(real.sample("one.wav"));
    EXPECT_EQ(menu(0).first(), "Pause [pause.fill]");
    EXPECT_EQ(menu(1).first(), "Play [play.fill]");
    EXPECT_TRUE(model->selection().isPlayingSample(*real.sample("one.wav")));
    player->pause();
    EXPECT_EQ(menu(0).first(), "Play [play.fill]");
}

// The three files differ in length, 0.5, 2.0 and 1.0 seconds, so the player's duration alone tells
// which one was opened. work.wav is left out of the library because it is reached only as the
// edited audio of edited.wav.
TEST_F(RowsTest, AnotherRowPlaysItsOwnFileWhileTheShownSampleHasPendingEdits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(AudioFixtures::write(folder.path() + "/edited.wav", AudioFixtures::Spec::seconds(0.5)));
    ASSERT_TRUE(AudioFixtures::write(folder.path() + "/work.wav", AudioFixtures::Spec::seconds(2.0)));
    ASSERT_TRUE(AudioFixtures::write(folder.path() + "/other.wav", AudioFixtures::Spec::seconds(1.0)));
    MemoryLibrary real(folder.path(), {"edited.wav", "other.wav"});
    window.library.set(real.library);
    // The editor's working copy of the first sample, as it hands it to the player.
    player->setEditedAudioURL(folder.path() + "/work.wav", real.sample("edited.wav")->id());

    // A duration near 1.0 means that other.wav itself was opened; 2.0 would mean the pending edits
    // of edited.wav had been played under another sample's name.
    model->selection().pressPlayButton(model->rowList().rowIndex(real.sample("other.wav")->url()), Qt::NoModifier);
    EXPECT_EQ(player->currentSample(), real.sample("other.wav"));
    EXPECT_NEAR(player->duration(), 1.0, 0.01);
    // Playing another sample in between must not lose the edits: the result is the 2.0 seconds of
    // the working copy, not the 0.5 seconds of the file on disk.
    model->selection().doubleClickRow(model->rowList().rowIndex(real.sample("edited.wav")->url()));
    EXPECT_NEAR(player->duration(), 2.0, 0.01); // its own pending edits
}

TEST_F(RowsTest, TypedNamesAreCheckedInOrder)
{
    // The row's own name is in the set, as it is in what the model supplies, so a check has to let
    // a name pass when it collides only with itself.
    const QSet<QString> siblings{"kick.wav", "Snare.wav", "hat.wav", "Kits"};
    struct Case {
        QString current;
        bool folder;
        QString typed;
        // std::nullopt means that the name is accepted; otherwise this is the one message shown.
        std::optional<QString> message;
    };
    // Outer spaces are dropped first, so "   " counts as empty and " kick.old " as "kick.old". A
    // sample keeps its extension, which is added before the comparison with the siblings: "snare"
    // becomes "snare.wav" and meets "Snare.wav". A folder's name is taken as typed, so "kick" is
    // free beside "kick.wav" while "Kick.WAV" is not.
    const QList<Case> cases{
        {"/lib/kick.wav", false, "   ", RenameRules::emptyMessage},
        {"/lib/kick.wav", false, " a/b ", RenameRules::separatorMessage},
        {"/lib/kick.wav", false, "a:b", RenameRules::separatorMessage},
        {"/lib/kick.wav", false, "Kick", std::nullopt},           // case only
        {"/lib/kick.wav", false, "kick", std::nullopt},           // unchanged
        {"/lib/kick.wav", false, "snare", RenameRules::existsMessage},
        {"/lib/kick.wav", false, " kick.old ", std::nullopt},
        {"/lib/Kits", true, "kick", std::nullopt},                // a folder beside kick.wav
        {"/lib/Kits", true, "Kick.WAV", RenameRules::existsMessage},
        {"/lib/Kits", true, "..", RenameRules::dotsMessage},
        {"/lib/kick.wav", false, "..", std::nullopt},             // "...wav" stays in the folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenameRules::validationError(c.typed, c.current, c.folder, siblings), c.message)
            << c.current.toStdString() << " <- '" << c.typed.toStdString() << "'";
    // Letter case is ignored in the extension too: "snare" typed for kick.WAV gives "snare.WAV",
    // which collides with "snare.wav".
    EXPECT_EQ(RenameRules::validationError("snare", "/lib/kick.WAV", false, {"kick.WAV", "snare.wav"}),
              RenameRules::existsMessage);
    // Sibling names are the level's file names, letter case kept, the row's own among them.
    EXPECT_EQ(model->rowList().siblingNames(row("kick.wav")), siblings);
}

// Follows three renames through one object: one cancelled, one committed, one refused. Escape and
// Return are each followed by a loss of focus, so ending a rename twice must act only once, and
// the number of recorded renames shows whether it did.
TEST_F(RowsTest, ARenameOpensPrefilledFocusesLaterAndCommitsOrCancelsOnce)
{
    QList<QString> focused;
    QObject::connect(&model->rename(), &BrowserRename::renameFocusRequested, model.get(),
                     [&](const QString& id) { focused << id; });
    model->rowList().beginRename(row("kick.wav"));
    EXPECT_EQ(model->rename().editingItemID(), kick->url());
    EXPECT_EQ(model->rename().editingName(), "kick");
    EXPECT_TRUE(TextEditingState::shared().isEditing());
    // The request for focus is queued rather than sent at once. An empty queue has to stop the
    // test, because first() on an empty list is not allowed.
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_EQ(pending.first().first, 100);
    EXPECT_TRUE(focused.isEmpty());
    // Runs the queued work, and only then is the signal sent, once and with the id of the row
    // being renamed.
    runPending();
    EXPECT_EQ(focused, QList<QString>{kick->url()});

    // A loss of focus before the field ever had it confirms nothing.
    model->rename().setEditingName("boom");
    model->rename().renameFieldFocusChanged(false);
    EXPECT_TRUE(model->rename().editingItemID());
    // From here on the field has had the focus, so a later loss of it would count as a
    // confirmation if the rename were still open.
    model->rename().renameFieldFocusChanged(true);

    // Escape, then the focus loss that follows it: only the first acts.
    model->rename().cancelRename();
    model->rename().renameFieldFocusChanged(false);
    // Even an outright commit does nothing once the rename is cancelled; the name "boom" typed
    // above must not reach the window.
    model->rename().commitRename();
    settle();
    EXPECT_TRUE(window.renames.isEmpty());
    EXPECT_FALSE(TextEditingState::shared().isEditing());

    // Return, then the focus loss: one rename.
    window.inspectedSample.set(kick);
    // The Return key opens the rename for the inspected sample, which is why kick is set as
    // inspected just before.
    EXPECT_EQ(model->keys().handleReturnKey(), BrowserKeys::KeyPress::handled);
    EXPECT_EQ(model->rename().editingName(), "kick"); // prefilled afresh
    model->rename().renameFieldFocusChanged(true);
    // The spaces are typed on purpose: the result below is "/lib/Boom.wav", trimmed and with the
    // extension put back.
    model->rename().setEditingName(" Boom ");
    model->rename().commitRename();
    model->rename().renameFieldFocusChanged(false);
    settle();
    // Exactly one rename, though both Return and the loss of focus asked for it. It also guards
    // the index on the next line.
    ASSERT_EQ(window.renames.size(), 1);
    EXPECT_EQ(window.renames[0].second, "/lib/Boom.wav");

    // An invalid name: commit closes the field and renames nothing.
    model->rowList().beginRename(row("hat.wav"));
    // "Snare" stands for "Snare.wav" here, a sibling of hat.wav, so the commit that follows is
    // refused.
    model->rename().setEditingName("Snare");
    EXPECT_EQ(model->rename().renameValidationError(), RenameRules::existsMessage);
    model->rename().commitRename();
    settle();
    // Still the one rename from the step before, so the refused name added nothing.
    EXPECT_EQ(window.renames.size(), 1);
    EXPECT_FALSE(model->rename().editingItemID());
}

// Compares two ways to the same numbers: walkedCounts(), which goes through a folder's children,
// and the model's own counts, which must keep up as samples change.
TEST_F(RowsTest, FolderBadgesCountEverythingBelowAndFollowChanges)
{
    MemoryLibrary tree("/t", {"F/ok.wav", "F/warn.wav", "F/soft.wav", "F/conv.wav", "F/name.wav", "F/bad.wav",
                              "F/gone.wav", "F/noverdict.wav", "F/pending.wav", "F/ignored.wav", "F/Deep/sub.wav",
                              "Quiet/x.wav"});
    analysed(tree.sample("F/ok.wav"), validVerdict());
    analysed(tree.sample("F/warn.wav"), warningsOnly());
    analysed(tree.sample("F/soft.wav"), softTooLong());
    analysed(tree.sample("F/conv.wav"), needsConversion());
    analysed(tree.sample("F/name.wav"), badFilename());
    analysed(tree.sample("F/bad.wav"), unreadable());
    // A sample whose analysis finished without a verdict is still counted in one of the groups;
    // only an ignored one is left out.
    analysed(tree.sample("F/gone.wav"), missing());
    analysed(tree.sample("F/noverdict.wav"), std::nullopt);
    tree.sample("F/pending.wav")->setValidation(validVerdict()); // not analysed yet: pending all the same
    analysed(tree.sample("F/ignored.wav"), validVerdict());
    tree.sample("F/ignored.wav")->setIsIgnored(true);
    analysed(tree.sample("F/Deep/sub.wav"), needsConversion());
    analysed(tree.sample("Quiet/x.wav"), validVerdict());
    tree.sample("Quiet/x.wav")->setIsIgnored(true);

    // Eleven samples lie below F, counting the one in Deep. The ignored one is left out and the
    // other ten make up 3 + 3 + 3 + 1, the last being the pending one.
    EXPECT_EQ(walkedCounts(*tree.item("F")->children()), (StatusCounts{3, 3, 3, 1}));
    // The only sample in Quiet is ignored, so the folder counts nothing at all, even though that
    // sample has a good verdict.
    EXPECT_EQ(walkedCounts(*tree.item("Quiet")->children()), (StatusCounts{}));

    // The rows' counts follow a change below them, in every folder above it.
    window.library.set(tree.library);
    EXPECT_EQ(model->statusCounts(*tree.item("F")), (StatusCounts{3, 3, 3, 1}));
    analysed(tree.sample("F/Deep/sub.wav"), unreadable());
    // The change reaches the counts a little later, hence the wait. sub.wav joins the three
    // invalid samples and makes four; the check of Deep below shows the nearer folder moving with
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->statusCounts(*tree.item("F")).invalid == 4; }, 2000));
    EXPECT_EQ(model->statusCounts(*tree.item("F/Deep")), (StatusCounts{0, 0, 1, 0}));

    // Narrowed by a search, a folder's row counts what it still holds, and follows a change at once.
    window.searchText.set(QStringLiteral("o"));
    // Looks the row up anew each time and matches by id, because a search gives the folder's row
    // another node than the library's. Returns null when F has no row.
    const auto narrowedF = [&]() -> FileSystemItemPtr {
        for (const BrowserRow& row : model->rowList().rows())
            if (row.isFolder() && row.id() == tree.item("F")->id())
                return row.item();
        return nullptr;
    };
    ASSERT_TRUE(narrowedF());
    ASSERT_NE(narrowedF(), tree.item("F")) << "a copy holding what matched";
    // Taken before the change below, as the number to compare with. The letter "o" is in ok.wav
    // and soft.wav but not in warn.wav or bad.wav, so the narrowed counts differ from those of the
    // whole folder.
    const StatusCounts narrowed = walkedCounts(narrowedF());
    EXPECT_EQ(model->statusCounts(*narrowedF()), narrowed);
    EXPECT_NE(narrowed, model->statusCounts(*tree.item("F")));
    // ok.wav is valid and matches the search, so ignoring it must lower the valid count by exactly
    // one. No wait stands between the change and the check, unlike for the whole tree above.
    tree.sample("F/ok.wav")->setIsIgnored(true);
    EXPECT_EQ(model->statusCounts(*narrowedF()).valid, narrowed.valid - 1);
}

// A sample's change repaints its own row and, when its counts moved, the rows of the folders
// above it (a closed one counts it too), and no other row.
TEST_F(RowsTest, ASamplesChangeRepaintsOnlyItsRowAndTheFoldersCountingIt)
{
    BrowserItemModel list(*model);
    const SamplePtr a = lib.sample("Kits/a.wav"), b = lib.sample("Kits/Sub/b.wav");
    // Changes the notes and nothing that the counts depend on. A sample that already has metadata
    // gets a different text, so a second call on it is a change as well.
    const auto noted = [](const SamplePtr& sample) {
        SampleMetadata metadata;
        metadata.notes = sample->metadata() ? QStringLiteral("again") : QStringLiteral("noted");
        sample->setMetadata(metadata);
    };
    struct Case {
        const char* name;
        QStringList open;
        QString search; // hiding folders: the flat list
        bool flat;
        // Run once, after the rows are laid out for the case. The samples are shared by the cases
        // and keep their state, so the order counts: the second case clears the ignored mark that
        // the first one set on b.
        std::function<void()> change;
        // Paths of the rows repainted, in sorted order, because the rows found are sorted before
        // the comparison.
        QStringList told;
    };
    // A closed folder has no rows inside it, so the change shows on the nearest open level: with
    // only Kits open, a change to b repaints Kits and Kits/Sub. Notes do not count, so they
    // repaint the sample alone, and the flat list has no folder rows to repaint.
    const QList<Case> cases{
        {"ignored, in open folders", {"Kits", "Kits/Sub"}, {}, false, [&] { b->setIsIgnored(true); },
         {"Kits", "Kits/Sub", "Kits/Sub/b.wav"}},
        {"ignored, its folder closed", {"Kits"}, {}, false, [&] { b->setIsIgnored(false); }, {"Kits", "Kits/Sub"}},
        {"judged, every folder closed", {}, {}, false, [&] { analysed(a, unreadable()); }, {"Kits"}},
        {"its notes alone", {"Kits"}, {}, false, [&] { noted(a); }, {"Kits/a.wav"}},
        {"two at once, apart", {}, {}, false, [&] { noted(kick); noted(hat); }, {"hat.wav", "kick.wav"}},
        {"in a tree narrowed by a search", {"Kits"}, "a", false, [&] { a->setIsIgnored(!a->isIgnored()); },
         {"Kits", "Kits/a.wav"}},
        {"in the flat list", {}, "a", true, [&] { a->setIsIgnored(!a->isIgnored()); }, {"Kits/a.wav"}},
        // The whole tree again, now laid out from the table the search made.
        {"the search cleared", {"Kits"}, {}, false, [&] { b->setIsIgnored(!b->isIgnored()); }, {"Kits", "Kits/Sub"}},
    };
    for (const Case& c : cases) {
        QSet<QString> open;
        for (const QString& folder : c.open)
            open.insert(lib.item(folder)->id());
        model->rowList().setExpandedFolderIDs(open);
        model->filter().setHideFolders(c.flat);
        window.searchText.set(c.search);
        // The new layout must be finished before the spy is made, or signals from opening folders
        // and searching would be taken for the change under test.
        settle();
        ASSERT_EQ(model->content(), c.flat ? SampleBrowserState::Content::flatList : SampleBrowserState::Content::tree)
            << c.name;
        QSignalSpy spy(&list, &QAbstractItemModel::dataChanged);
        c.change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.isEmpty(); }, 2000)) << c.name;
        // The first signal has arrived by now. Waiting twice the model's own delay gives a late or
        // surplus repaint time to show up and fail the case.
        QTest::qWait(2 * SampleBrowserState::sampleChangeLatencyMs);
        QStringList told;
        // The root's length plus its slash: 4 + 1 for "/lib", so "/lib/Kits/a.wav" is noted as
        // "Kits/a.wav".
        const qsizetype root = lib.library->url().size() + 1;
        // One signal may cover a range of rows, from its first argument to its second, so each
        // range is spelled out row by row. A row told twice appears twice and fails the
        // comparison.
        for (const QList<QVariant>& signal : spy)
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
                told << list.data(list.index(row), BrowserItemModel::idRole).toString().mid(root);
        told.sort();
        EXPECT_EQ(told, c.told) << c.name;
    }
}

// Laying out a hundred thousand rows again takes milliseconds; a row's new look moves no row.
TEST_F(RowsTest, ASamplesChangeRepaintsTheListWithoutLayingItOutAgain)
{
    // Counts how often the view lays out its items and still lets the base class do the work, so
    // the list behaves as usual.
    struct CountingList : BrowserListView {
        using BrowserListView::BrowserListView;
        int layouts = 0;
        void doItemsLayout() override
        {
            ++layouts;
            BrowserListView::doItemsLayout();
        }
    };
    const SamplePtr b = lib.sample("Kits/Sub/b.wav");
    model->rowList().setExpandedFolderIDs({lib.item("Kits")->id(), lib.item("Kits/Sub")->id()});
    CountingList list(*model);
    list.resize(400, 300);
    list.show();
    settle();
    // Showing the list causes layouts of its own. They have to be over before the counter goes
    // back to zero.
    QTest::qWait(20);
    list.layouts = 0;
    QSignalSpy told(list.itemModel(), &QAbstractItemModel::dataChanged);
    b->setIsIgnored(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 2000));
    // The view may lay out its items after the model has told it of the change, so a short wait
    // comes before the count is read.
    QTest::qWait(20);
    EXPECT_EQ(list.layouts, 0);
    // Rows that come or go still move the rows below them.
    model->rowList().setExpandedFolderIDs({lib.item("Kits")->id()});
    // Kits/Sub is now closed and the row of b.wav goes away. This half shows that the counter does
    // see a layout when rows change.
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.layouts > 0; }, 2000));
}

// When several states hold at once, one mark wins: ignored beats pending, and a missing file beats
// a wrong bit depth.
TEST_F(RowsTest, StatusMarksTellIgnoredPendingAndTheVerdict)
{
    const QColor secondary = secondaryColor();
    struct Case {
        const char* name;
        // Brings a new sample into the state to be marked. The case that does nothing here shows
        // that a new sample starts out pending.
        std::function<void(const SamplePtr&)> setUp;
        bool spinner;
        QString symbol;
        QColor color;
    };
    const QList<Case> cases{
        {"ignored and pending", [](const SamplePtr& s) { s->setIsIgnored(true); }, false, "eye.slash", secondary},
        {"pending", [](const SamplePtr&) {}, true, "", secondary},
        {"warnings", [](const SamplePtr& s) { analysed(s, warningsOnly()); }, false, "info.circle.fill",
         colorFromName("green")},
        {"bit depth", [](const SamplePtr& s) { analysed(s, SampleValidation({ValidationIssue::wrongBitDepth(24, 16)})); },
         false, "arrow.triangle.2.circlepath.circle", colorFromName("orange")},
        {"bit depth and missing",
         [](const SamplePtr& s) {
             analysed(s, SampleValidation({ValidationIssue::wrongBitDepth(24, 16),
                                                              ValidationIssue::fileNotFound()}));
         },
         false, "xmark.circle.fill", colorFromName("red")},
        {"no verdict", [](const SamplePtr& s) { analysed(s, std::nullopt); }, false, "questionmark.circle",
         secondary},
    };
    for (const Case& c : cases) {
        // A new sample for each case, so no verdict or ignored mark carries over from the one
        // before.
        const SamplePtr sample = Sample::create("/x/" + QString::fromLatin1(c.name) + ".wav", QString("/x"), 1);
        c.setUp(sample);
        const StatusMark mark = statusMark(*sample, false);
        EXPECT_EQ(mark.spinner, c.spinner) << c.name;
        EXPECT_EQ(mark.symbol, c.symbol) << c.name;
        EXPECT_EQ(mark.color, c.color) << c.name;
        // On a highlighted row the symbols turn white, but the spinner keeps its secondary colour.
        const StatusMark highlighted = statusMark(*sample, true);
        EXPECT_EQ(highlighted.color, c.spinner ? secondary : QColor(Qt::white)) << c.name;
    }
}

// The spinner is drawn once and copied; each copy must be the very pixels a stroke in place
// gives, on any background, at each phase, colour and pixel ratio, and wherever the row lies.
TEST(StatusMarkSpinner, ACopiedSpinnerIsThePixelsOfOneStrokedInPlace)
{
    // The reference drawing. Qt measures arcs in sixteenths of a degree, so 270 * 16 is three
    // quarters of a circle, and the negative start turns it clockwise as the phase grows.
    // QRect::center() rounds to whole numbers: for the rect {3, 4, 16, 16} it is (10, 11), which
    // puts the arc's box at (5, 6).
    const auto stroked = [](QPainter& painter, const QRect& rect, const QColor& color, int phase) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(rect.center().x() - 5, rect.center().y() - 5, 10, 10), -phase * 16, 270 * 16);
        painter.restore();
    };
    // Partly transparent, so blending a copy in a different way from a direct stroke would change
    // the pixels.
    const QColor translucent(255, 0, 0, 90);
    struct Place {
        int ratio;
        QPointF shift; // the painter's translation: fractional ones are stroked in place
        QRect rect;
    };
    // Covers both pixel ratios, whole and fractional shifts, and one rect with odd sides, where
    // the rounding of the centre matters.
    const QList<Place> places{{1, {0, 0}, {3, 4, 16, 16}},   {1, {7, 2}, {20, 1, 17, 15}},
                              {2, {0, 0}, {3, 4, 16, 16}},   {2, {1, 3}, {21, 9, 16, 16}},
                              {1, {0.5, 0.25}, {3, 4, 16, 16}}, {2, {0.5, 0}, {3, 4, 16, 16}}};
    for (const QColor& background : {QColor(Qt::white), QColor(30, 90, 200, 120)}) {
        for (const QColor& color : {secondaryColor(), QColor(Qt::white), translucent}) {
            for (const Place& place : places) {
                for (int phase = 0; phase < 360; phase += 30) {
                    const auto draw = [&](bool reference) {
                        // The image holds 48 by 32 units at either ratio, so at ratio 2 it is 96
                        // by 64 pixels while the drawing code uses the same coordinates.
                        QImage image(QSize(48, 32) * place.ratio, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(place.ratio);
                        image.fill(QColor(240, 240, 240));
                        QPainter painter(&image);
                        painter.fillRect(QRect(0, 0, 48, 32), background);
                        painter.translate(place.shift);
                        if (reference)
                            stroked(painter, place.rect, color, phase);
                        else
                            paintSpinner(&painter, place.rect, color, phase);
                        return image;
                    };
                    const QImage expected = draw(true);
                    // Twice: the first draws the copy, the second only copies it.
                    for (int pass = 0; pass < 2; ++pass)
                        ASSERT_TRUE(draw(false) == expected) << "ratio " << place.ratio << " shift " << place.shift.x()
                                                         << "," << place.shift.y() << " phase " << phase << " colour "
                                                         << qPrintable(color.name(QColor::HexArgb)) << " pass " << pass;
                }
            }
        }
    }
}

// The summary counts errors and warnings, and the banner's mark follows the worst issue in the
// list. Infos give the text only when nothing else is there: two errors, a warning and an info
// read "2 errors, 1 warning".
TEST_F(RowsTest, TheBannerSumsUpErrorsAndWarnings)
{
    using Banner = LibraryValidationBanner;
    const LibraryIssue error = LibraryIssue::tooManyBanks(9, 8);
    const LibraryIssue warning = LibraryIssue::invalidReelName("x.wav", "mg1.wav");
    const LibraryIssue info = LibraryIssue::invalidSamplesInFolder("Bank1", 3);
    struct Case {
        QList<LibraryIssue> issues;
        QString summary;
        Banner::Mark severity;
    };
    // Covers one and several of each kind, since the words change with the number: "1 error" but
    // "2 errors".
    const QList<Case> cases{
        {{info}, "Structure Info", {"info.circle.fill", "blue"}},
        {{error, warning, warning}, "1 error, 2 warnings", {"exclamationmark.triangle.fill", "red"}},
        {{warning, warning, warning}, "3 warnings", {"exclamationmark.circle.fill", "orange"}},
        {{error, error, warning, info}, "2 errors, 1 warning", {"exclamationmark.triangle.fill", "red"}},
        {{error}, "1 error", {"exclamationmark.triangle.fill", "red"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Banner::summary(c.issues), c.summary);
        EXPECT_EQ(Banner::severity(c.issues), c.severity) << c.summary.toStdString();
    }
    // A single issue's row has its own set of marks. The triangle that stands for an error in the
    // banner stands for a warning here, so the two must not share one table.
    EXPECT_EQ(Banner::rowMark(error), (Banner::Mark{"xmark.circle.fill", "red"}));
    EXPECT_EQ(Banner::rowMark(warning), (Banner::Mark{"exclamationmark.triangle.fill", "orange"}));
    EXPECT_EQ(Banner::rowMark(info), (Banner::Mark{"info.circle.fill", "blue"}));
}

TEST_F(RowsTest, ADraggedFolderShowsItsNameUpToFifteenCharacters)
{
    // Exactly fifteen characters, which is the longest name shown whole.
    EXPECT_EQ(FolderDragPreviewView::displayName("Fifteen chars!!"), "Fifteen chars!!");
    // With sixteen, the first fifteen are kept and the ellipsis comes after them, so the text
    // shown is sixteen characters long.
    EXPECT_EQ(FolderDragPreviewView::displayName("Sixteen chars!!!"), QString("Sixteen chars!!") + QChar(0x2026));
    // Characters as a reader counts them: an accent written apart stays with its letter.
    const QString accented = QString("e") + QChar(0x0301);
    // Thirty code units but fifteen characters to a reader, so nothing is cut. Counting code units
    // would stop after seven full pairs and a bare "e".
    EXPECT_EQ(FolderDragPreviewView::displayName(accented.repeated(15)), accented.repeated(15));
    EXPECT_EQ(FolderDragPreviewView::displayName(accented.repeated(16)), accented.repeated(15) + QChar(0x2026));
}

} // namespace
