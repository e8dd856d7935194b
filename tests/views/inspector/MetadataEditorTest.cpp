/*
 * Drives the metadata editor, through its widgets or through MetadataEditorState alone, and checks
 * what reaches the store, the sample and the notification count. An edit changes the editor's
 * working copy first; the save completes later, so the tests wait until the editor is idle or the
 * expected number of notifications has come before they read the store. Loading is asynchronous as
 * well, and several tests place edits before, during or after a load or a switch of sample to see
 * which record they land in.
 */
#include "InspectorTestSupport.h"

#include "library/editing/MetadataStoreExecutor.h"
#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/CollapsibleSection.h"
#include "views/inspector/controls/RatingView.h"
#include "views/inspector/controls/TagCloudView.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/inspector/metadata/TagSuggestions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <future>
#include <memory>

namespace {

class MetadataEditorTest : public MetadataTest {
protected:
    SamplePtr kick = sample("kick.wav");

    // Returns only once the record has been read, because an edit made earlier is not applied like
    // a later one. The check is an EXPECT since GoogleTest's fatal ASSERT macros cannot be used in
    // a function that returns a value.
    std::unique_ptr<MetadataEditorState> loadedEditor(const SamplePtr& shown)
    {
        auto model = std::make_unique<MetadataEditorState>(shown, store.get());
        model->appear();
        EXPECT_TRUE(waitUntil([&] { return model->isLoaded(); }));
        return model;
    }

    std::optional<SampleMetadata> stored(const SamplePtr& s) const { return store->metadata(s->url()); }
};

} // namespace

TEST_F(MetadataEditorTest, ASampleWithoutAnEntryShowsAnEmptyRecord)
{
    MetadataEditorView view(kick, store.get());
    view.resize(260, 420);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded(); }));
    // isVisibleTo asks whether the cloud would show if the view did, so the answer does not depend
    // on the window system having shown the window.
    EXPECT_FALSE(view.tagCloud()->isVisibleTo(&view));
    EXPECT_EQ(view.ratingView()->rating(), 0);
    EXPECT_EQ(view.sourceField()->text(), "");
    EXPECT_EQ(view.sourceField()->placeholderText(), "e.g., Splice");
    EXPECT_EQ(view.keyPicker()->currentText(), "—");
    EXPECT_EQ(view.keyPicker()->count(), 35);
    EXPECT_EQ(view.bpmField()->text(), "");
    EXPECT_EQ(view.notesEditor()->toPlainText(), "");
    EXPECT_FALSE(view.addTagButton()->isEnabled());
    saveRender(view, "metadata-editor-empty");
}

// Every save trigger of the window, in turn; each save is in the store before the
// notification goes out, and the sample's metadata follows.
TEST_F(MetadataEditorTest, EachTriggerSavesAndNotifiesAfterTheStoreHoldsTheValue)
{
    MetadataEditorView view(kick, store.get());
    view.resize(260, 460);
    view.show();
    view.activateWindow();
    // The notes are saved when focus leaves them, and focus moves between widgets only in an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded(); }));

    std::optional<SampleMetadata> seenAtNotification;
    // The notification centre is shared and outlives this test, while the lambda refers to locals.
    // The connection ends with context, which is declared after seenAtNotification and so is
    // destroyed before it.
    QObject context;
    QObject::connect(&NotificationCenter::shared(), &NotificationCenter::metadataDidChange, &context,
                     [&] { seenAtNotification = stored(kick); });
    // Takes the running total of notifications, not the number since the last call, and compares
    // for equality, so a trigger that saves twice is caught here or at the next step. The value
    // captured inside the notification is then compared with the store, which shows that the store
    // was written first.
    auto nextSave = [&](int expected) {
        EXPECT_TRUE(waitUntil([&] { return notifications.size() == expected && view.model()->isIdle(); }));
        EXPECT_EQ(seenAtNotification, stored(kick)) << "notified before the store held the save";
        EXPECT_EQ(kick->metadata(), stored(kick));
    };

    QTest::keyClicks(view.tagField(), "  DRUMS ");
    EXPECT_TRUE(view.addTagButton()->isEnabled());
    QTest::keyClick(view.tagField(), Qt::Key_Return);
    EXPECT_EQ(view.tagField()->text(), "");
    nextSave(1);
    EXPECT_EQ(stored(kick)->tags, QList<QString>{"drums"});

    QTest::mouseClick(view.ratingView(), Qt::LeftButton, {}, view.ratingView()->starRect(4).center());
    nextSave(2);
    EXPECT_EQ(stored(kick)->rating, 4);

    const int am = view.keyPicker()->findText("Am");
    // Selecting an entry from code does not make a QComboBox emit activated, which is reserved for
    // the user's choice, so the signal is emitted by hand.
    emit view.keyPicker()->activated(am);
    nextSave(3);
    EXPECT_EQ(stored(kick)->musicalKey, "Am");

    // Typing alone is not a save; Return is.
    QTest::keyClicks(view.sourceField(), " Field rec ");
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications.size(), 3);
    QTest::keyClick(view.sourceField(), Qt::Key_Return);
    nextSave(4);
    EXPECT_EQ(stored(kick)->source, " Field rec "); // kept as typed

    QTest::keyClicks(view.bpmField(), "128.5");
    QTest::keyClick(view.bpmField(), Qt::Key_Return);
    nextSave(5);
    EXPECT_EQ(stored(kick)->bpm, 128.5);

    view.notesEditor()->setFocus();
    QTest::keyClicks(view.notesEditor(), "dusty");
    EXPECT_EQ(view.model()->metadata().notes, "dusty"); // in the working copy at once
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications.size(), 5);
    view.tagField()->setFocus();
    nextSave(6);
    EXPECT_EQ(stored(kick)->notes, "dusty");

    // This removes the only tag, yet the entry stays in the store because rating, key, source,
    // tempo and notes are still set; stored(kick) can therefore be dereferenced.
    view.tagCloud()->chips()[0]->removeButton()->click();
    nextSave(7);
    EXPECT_TRUE(stored(kick)->tags.isEmpty());
    saveRender(view, "metadata-editor-filled");

    // All of it is there for the next start of the program.
    const auto reopened = reopenedStore()->metadata(kick->url());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->rating, 4);
    EXPECT_EQ(reopened->musicalKey, "Am");
    EXPECT_EQ(reopened->source, " Field rec ");
    EXPECT_EQ(reopened->bpm, 128.5);
    EXPECT_EQ(reopened->notes, "dusty");
}

TEST_F(MetadataEditorTest, TagsAreCleanedAndADuplicateStillSavesUnchanged)
{
    auto editor = loadedEditor(kick);
    editor->setNewTag("  Kick\t");
    editor->addNewTag();
    EXPECT_EQ(editor->newTag(), "");
    EXPECT_FALSE(editor->showTagSuggestions());
    waitIdle(*editor);
    ASSERT_EQ(stored(kick)->tags, QList<QString>{"kick"});
    const QDateTime first = stored(kick)->modifiedDate;

    // KICK is cleaned to kick, which the sample already has. The save still runs and notifies,
    // taking the count to 2, but the record is equal and keeps its modification date.
    editor->setNewTag("KICK");
    editor->addNewTag();
    waitIdle(*editor);
    EXPECT_EQ(notifications.size(), 2);
    EXPECT_EQ(stored(kick)->tags, QList<QString>{"kick"});
    EXPECT_EQ(stored(kick)->modifiedDate, first);

    editor->setNewTag("   ");
    EXPECT_FALSE(editor->canAddTag());
    // Called although canAddTag is false: the method itself has to refuse a blank tag, so the
    // count stays at 2.
    editor->addNewTag();
    waitIdle(*editor);
    EXPECT_EQ(notifications.size(), 2);
}

TEST_F(MetadataEditorTest, SuggestionsOfferUpToFiveKnownTagsNotAlreadyCarried)
{
    // A tag matches when it contains the trimmed text anywhere, whatever the case: dr finds udr
    // and xdrum, while rd finds nothing. For m six tags match, ambient, drum, drumloop, rumble,
    // xdrum and zdrum, and the limit of five cuts off zdrum. Blank text matches nothing rather
    // than everything.
    const QList<QString> known{"ambient", "bass", "drum", "drumloop", "kick", "rumble", "udr", "xdrum", "zdrum"};
    // (field text, carried, offered)
    const QList<std::tuple<QString, QList<QString>, QList<QString>>> cases{
        {"dr", {"drum"}, {"drumloop", "udr", "xdrum", "zdrum"}},
        {"DR", {}, {"drum", "drumloop", "udr", "xdrum", "zdrum"}},
        {"  ", {}, {}},
        {"m", {}, {"ambient", "drum", "drumloop", "rumble", "xdrum"}},
        {"rd", {}, {}},
    };
    for (const auto& [text, carried, offered] : cases)
        EXPECT_EQ(TagSuggestions::filtered(text, known, carried), offered) << text.toStdString();
    EXPECT_FALSE(TagSuggestions::shouldShow("  ", {}));

    // The known tags come from the records in the store, so another file's record has to supply
    // them; kick has none of its own. Its tag kick does not contain dru and is not offered.
    store->updateMetadata(record({"drum", "drumloop", "kick"}), pathOf("other.wav"));
    MetadataEditorView view(kick, store.get());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded(); }));
    QTest::keyClicks(view.tagField(), "Dru");
    ASSERT_TRUE(view.suggestionRow()->isVisibleTo(&view));
    ASSERT_EQ(view.suggestionRow()->suggestions(), (QList<QString>{"drum", "drumloop"}));
    saveRender(view, "metadata-editor-suggestions");
    // A suggestion adds its tag at once.
    view.suggestionRow()->buttons()[1]->click();
    // Only the suggestion is added. The typed Dru is cleared from the field and does not become a
    // tag itself.
    waitIdle(*view.model());
    EXPECT_EQ(stored(kick)->tags, QList<QString>{"drumloop"});
    EXPECT_FALSE(view.suggestionRow()->isVisibleTo(&view));
    EXPECT_EQ(view.tagField()->text(), "");
}

TEST_F(MetadataEditorTest, DetailValuesFollowTheirRules)
{
    auto editor = loadedEditor(kick);
    const QLocale c(QLocale::C);
    // Tempo: none for empty, zero and below; fractions kept; not-a-number leaves it be.
    const QList<std::pair<QString, std::optional<double>>> tempos{
        {"120.5", 120.5}, {"0", std::nullopt}, {"90", 90}, {"-3", std::nullopt},
        {"97", 97},       {"fast", 97},        {"", std::nullopt}};
    // The entries build on each other, so their order matters: 0 and -3 each follow a real tempo
    // they have to clear, and fast follows 97, which must survive it. The empty text then clears
    // that 97.
    for (const auto& [text, bpm] : tempos) {
        editor->submitBpm(text, c);
        waitIdle(*editor);
        // With no tempo the record is empty and the store may hold no entry at all, so the
        // optional is tested before its bpm is read.
        EXPECT_EQ(stored(kick) ? stored(kick)->bpm : std::nullopt, bpm) << text.toStdString();
    }
    // The user's locale reads and shows the decimal comma.
    const QLocale german(QLocale::German, QLocale::Germany);
    editor->submitBpm("92,25", german);
    waitIdle(*editor);
    EXPECT_EQ(stored(kick)->bpm, 92.25);
    EXPECT_EQ(editor->bpmText(german), "92,25");

    editor->chooseKey("F#m");
    waitIdle(*editor);
    // From here on the tempo of 92.25 stays set, which keeps the entry in the store when key and
    // rating are cleared below. Without it the checks for std::nullopt would dereference an empty
    // optional.
    EXPECT_EQ(stored(kick)->musicalKey, "F#m");
    editor->chooseKey("—");
    waitIdle(*editor);
    EXPECT_EQ(stored(kick)->musicalKey, std::nullopt);

    editor->setRating(3);
    // Clicking the star that equals the current rating clears it: 3 on 3 gives none. Clicking 3 on
    // a rating of 5 lowers it to 3.
    editor->setRating(RatingView::ratingAfterClick(editor->rating(), 3));
    waitIdle(*editor);
    EXPECT_EQ(stored(kick)->rating, std::nullopt);
    editor->setRating(5);
    editor->setRating(RatingView::ratingAfterClick(editor->rating(), 3));
    waitIdle(*editor);
    EXPECT_EQ(stored(kick)->rating, 3);
}

TEST_F(MetadataEditorTest, RemovingTheLastTagDropsTheEntryButLeavesAnEmptyRecordOnTheSample)
{
    store->updateMetadata(record({"kick"}), kick->url());
    auto editor = loadedEditor(kick);
    // The tag is found whatever its case. The store then drops the empty record, but the sample
    // keeps an empty one instead of std::nullopt, so the two differ here.
    editor->removeTag("KICK");
    waitIdle(*editor);
    EXPECT_FALSE(stored(kick));
    ASSERT_TRUE(kick->metadata());
    EXPECT_TRUE(kick->metadata()->isEmpty());
}

// A copy recorded while the editor shows the source must survive the editor's next save.
TEST_F(MetadataEditorTest, ADerivationRecordedAfterTheLoadSurvivesASave)
{
    store->updateMetadata(record({"kick"}, 2), kick->url());
    auto editor = loadedEditor(kick);
    const QString copy = pathOf("Collection/kick.wav");
    // The editor read its working copy before this call and does not have the new link. A save
    // that wrote that copy back whole would erase derivedURLs.
    store->recordDerivation(kick->url(), copy);

    editor->setRating(5);
    waitIdle(*editor);
    ASSERT_TRUE(stored(kick));
    EXPECT_EQ(stored(kick)->rating, 5);
    EXPECT_EQ(stored(kick)->derivedURLs, QList<QString>{copy});
    EXPECT_EQ(kick->metadata()->derivedURLs, QList<QString>{copy});
    EXPECT_EQ(store->metadata(copy)->sourceURL, kick->url());
}

TEST_F(MetadataEditorTest, EditsMadeAroundASwitchOfSampleLandOnTheirOwnSample)
{
    const SamplePtr snare = sample("snare.wav");
    const SamplePtr hat = sample("hat.wav");
    store->updateMetadata(record({"snare"}, 4), snare->url());
    store->updateMetadata(record({"hat"}, 1), hat->url());

    MetadataEditorView view(kick, store.get());
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded(); }));

    // Notes typed on kick, still focused when the selection moves on.
    view.notesEditor()->setFocus();
    QTest::keyClicks(view.notesEditor(), "for kick");
    view.setSample(snare);
    // Focus leaves the notes only now, while snare is still loading.
    view.tagField()->setFocus();
    // An edit before snare's record is read would save an empty record over it.
    view.model()->setRating(1);
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded() && view.model()->isIdle(); }));
    EXPECT_EQ(view.model()->metadata().tags, QList<QString>{"snare"});
    EXPECT_EQ(view.notesEditor()->toPlainText(), "");

    // The mirror of the case above: this edit is made after snare has loaded, and the switch to
    // hat follows before its save is waited for. It must still reach snare, while the note for hat
    // comes before hat's record and is dropped.
    view.model()->setRating(2);
    view.setSample(hat);
    view.model()->editNotes("too early");
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded() && view.model()->isIdle(); }));

    EXPECT_EQ(stored(kick)->notes, "for kick");
    EXPECT_EQ(stored(snare)->notes, std::nullopt);
    EXPECT_EQ(stored(snare)->tags, QList<QString>{"snare"});
    EXPECT_EQ(stored(snare)->rating, 2);
    EXPECT_EQ(stored(hat)->rating, 1);
    EXPECT_EQ(stored(hat)->notes, std::nullopt);
    EXPECT_EQ(kick->metadata()->notes, "for kick");
    EXPECT_EQ(snare->metadata()->rating, 2);
}

// The field takes typing at once; a tag committed before the record has loaded is added when
// it has, not dropped, and one typed for a sample shown before does not land on the next.
TEST_F(MetadataEditorTest, ATagCommittedBeforeTheRecordLoadsIsAddedOnceItHas)
{
    store->updateMetadata(record({"old"}, 3), kick->url());
    // The store's thread is held busy, so that the record is still on its way.
    auto held = holdStore();
    MetadataEditorView view(kick, store.get());
    view.show();
    ASSERT_TRUE(view.tagField()->isEnabled());
    QTest::keyClicks(view.tagField(), "Boomy");
    QTest::keyClick(view.tagField(), Qt::Key_Return);
    // Confirms that Return came before the load. If the record were already there, the rest would
    // pass without testing a tag that has to wait.
    ASSERT_FALSE(view.model()->isLoaded());
    held->set_value();
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded() && view.model()->isIdle(); }));
    // The new tag stands before the old one: the list is kept in alphabetical order, not in the
    // order of adding.
    EXPECT_EQ(stored(kick)->tags, (QList<QString>{"boomy", "old"}));
    EXPECT_EQ(stored(kick)->rating, 3) << "the rest of the record is kept";
    EXPECT_EQ(view.tagField()->text(), "");

    const SamplePtr snare = sample("snare.wav");
    const SamplePtr hat = sample("hat.wav");
    held = holdStore();
    view.setSample(snare);
    QTest::keyClicks(view.tagField(), "meant for snare");
    QTest::keyClick(view.tagField(), Qt::Key_Return);
    ASSERT_FALSE(view.model()->isLoaded());
    // The switch comes while the store is still held, so the tag waiting for snare has no loaded
    // record to join. It must be discarded, not passed on to hat.
    view.setSample(hat);
    held->set_value();
    ASSERT_TRUE(waitUntil([&] { return view.model()->isLoaded() && view.model()->isIdle(); }));
    EXPECT_FALSE(stored(hat)) << "nothing was typed for hat";
    EXPECT_FALSE(stored(snare)) << "snare went before its record was there";
}

// A move (or its undo) keeps the sample and gives it a new path; the store carries the record
// along, and the edits made after it land there, not under the path the file left.
TEST_F(MetadataEditorTest, EditsAfterTheSampleMovedLandUnderItsNewPath)
{
    auto editor = loadedEditor(kick);
    editor->setRating(2);
    waitIdle(*editor);
    const QString before = kick->url();
    const QString after = QFileInfo(before).path() + "/Moved/kick.wav";
    // The store moves the record before the sample gets its new path, and the editor stays open on
    // the same sample throughout. It has to use the sample's current path for the save, not one
    // remembered from the load.
    store->moveMetadata(before, after);
    kick->setUrl(after);
    editor->setNewTag("after");
    editor->addNewTag();
    waitIdle(*editor);
    EXPECT_EQ(stored(kick)->tags, QList<QString>{"after"});
    EXPECT_EQ(stored(kick)->rating, 2);
    EXPECT_FALSE(store->metadata(before)) << "nothing written where the file was";
}

TEST_F(MetadataEditorTest, TenQuickTagChangesAreAllStored)
{
    auto editor = loadedEditor(kick);
    for (int i = 0; i < 10; ++i) {
        editor->setNewTag(QStringLiteral("tag%1").arg(i));
        editor->addNewTag();
    }
    editor->removeTag("tag3");
    editor->removeTag("tag7");
    waitIdle(*editor);
    EXPECT_EQ(stored(kick)->tags,
              (QList<QString>{"tag0", "tag1", "tag2", "tag4", "tag5", "tag6", "tag8", "tag9"}));
    // Ten additions and two removals without waiting in between give twelve saves. None may be
    // merged or start from an older list, or one of the tags would be lost or return.
    EXPECT_EQ(notifications.size(), 12);
    EXPECT_EQ(editor->allTags(), stored(kick)->tags);
}

TEST_F(MetadataEditorTest, SavesStillCompleteWhenTheEditorGoesAway)
{
    auto view = std::make_unique<MetadataEditorView>(kick, store.get());
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(waitUntil([&] { return view->model()->isLoaded(); }));
    view->model()->setRating(3);
    view->notesEditor()->setFocus();
    QTest::keyClicks(view->notesEditor(), "half typed");
    // The notes still have focus and have not been saved, so closing the view has to start their
    // save itself. With no model left to ask for isIdle, the wait goes by the two notifications,
    // one for the rating and one for the notes.
    view.reset();
    ASSERT_TRUE(waitUntil([&] { return notifications.size() == 2; }));
    EXPECT_EQ(stored(kick)->rating, 3);
    EXPECT_EQ(stored(kick)->notes, "half typed");
    EXPECT_EQ(kick->metadata()->notes, "half typed");
}

TEST_F(MetadataEditorTest, SectionStateIsSharedByEveryEditorAndKeptAcrossStarts)
{
    {
        MetadataEditorView first(kick, store.get());
        first.show();
        QTest::mouseClick(first.detailsSection()->header(), Qt::LeftButton);
        EXPECT_FALSE(first.detailsSection()->isExpanded());
    }
    // sync writes the settings out before a second UserDefaults object reads the same file, which
    // stands for the next start of the program. The later editor shows a different sample, so a
    // collapsed section there cannot come from state kept for kick.
    UserDefaults::standard().sync();
    UserDefaults restarted(sandbox.settingsFile());
    EXPECT_EQ(restarted.boolean(Preferences::inspectorDetailsExpanded.key), false);

    MetadataEditorView second(sample("snare.wav"), store.get());
    EXPECT_FALSE(second.detailsSection()->isExpanded());
    EXPECT_FALSE(second.detailsSection()->isContentShown());
    EXPECT_TRUE(second.tagsSection()->isExpanded());
    EXPECT_TRUE(second.notesSection()->isExpanded());
}
