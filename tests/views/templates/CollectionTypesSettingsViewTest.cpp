/*
 * Checks the settings pane that shows the built-in modules as tiles and the user's templates as
 * cards, together with the sheet that creates and edits templates. Each fixture test hands the
 * view its own store in a sandbox folder, mostly filled before the view is built, then works
 * through buttons, keys and mouse events and compares what the view shows with what the store
 * holds. Closing and deleting the sheet, layout at narrow widths and hover are covered as well.
 * The last test needs no view and checks how a card words its audio requirements.
 */
#include "views/templates/CollectionTypesSettingsView.h"

#include "model/templates/PresetManager.h"
#include "support/TestSandbox.h"
#include "views/common/style/ColorNames.h"
#include "views/common/widgets/ElidedLabel.h"
#include "views/templates/CustomPresetCard.h"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

CustomPreset preset(const QString& id, const QString& name)
{
    CustomPreset p;
    p.id = id;
    p.name = name;
    p.icon = "waveform";
    p.color = "green";
    return p;
}

// The members depend on each other in declaration order: dir needs the sandbox and store needs
// dir, so they must not be reordered.
class CollectionTypesSettingsViewTest : public testing::Test {
protected:
    TestSandbox sandbox;
    QString dir = sandbox.path("presets");
    PresetManager store{dir};

    // Keeps the order in which the view returns its cards, so comparisons check order as well as
    // content.
    QStringList cardIds(const CollectionTypesSettingsView& view) const
    {
        QStringList ids;
        for (CustomPresetCard* card : view.cards())
            ids.append(card->preset().id);
        return ids;
    }

    // Asks the cards themselves, not the view's selectedPresetId, so tests can check that the two
    // agree. Gives nothing when no card is selected.
    std::optional<QString> highlighted(const CollectionTypesSettingsView& view) const
    {
        for (CustomPresetCard* card : view.cards()) {
            if (card->isSelected())
                return card->preset().id;
        }
        return std::nullopt;
    }

    // Leaves the outcome to the caller: after a successful save openSheet() is null, after a
    // failed one the sheet is still there with its error. A failed ASSERT ends only this helper,
    // not the test.
    void saveNewTemplate(CollectionTypesSettingsView& view, const QString& name)
    {
        view.showNewPresetSheet();
        PresetEditorSheet* sheet = view.openSheet();
        ASSERT_NE(sheet, nullptr);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("name"), name);
        sheet->saveButton()->click();
    }
};

} // namespace

TEST_F(CollectionTypesSettingsViewTest, ShowsTheNineBuiltInModulesWithoutGeneric)
{
    CollectionTypesSettingsView view(store);
    QStringList ids;
    // The tiles carry the module ids as object names, so the ids and their order can be checked
    // without reading any visible text.
    for (QWidget* tile : view.moduleTiles())
        ids.append(tile->objectName());
    EXPECT_EQ(ids, (QStringList{"multigrain", "morphagene", "squidSalmple", "ericaSampleDrum",
                                "radioMusic", "rample", "blackbox", "octatrack", "digitakt"}));
}

// Narrowing the pane drops columns instead of pushing tiles and buttons out of sight.
TEST_F(CollectionTypesSettingsViewTest, EverythingStaysInsideThePaneAsItNarrows)
{
    // The result of addPreset tests true on failure, so ASSERT_FALSE here means that the template
    // was stored.
    ASSERT_FALSE(store.addPreset(preset("a", "A")));
    ASSERT_FALSE(store.addPreset(preset("b", "B")));
    CollectionTypesSettingsView view(store);
    view.resize(900, 600);
    view.show();
    QCoreApplication::processEvents();
    // The same view shrinks from 900 to 460 and then to 400, so columns already laid out have to
    // be rearranged.
    for (const int width : {460, 400}) {
        view.resize(width, 600);
        QCoreApplication::processEvents();
        QList<QWidget*> shown = view.moduleTiles();
        for (CustomPresetCard* card : view.cards())
            shown.append(card);
        shown.append(view.findChild<QPushButton*>("newTemplate"));
        for (QWidget* widget : shown) {
            // Tiles and cards may sit inside nested widgets, so their corners are mapped to the
            // pane before comparing. QRect::right() is left + width - 1, so a widget that ends
            // exactly at the edge passes.
            const QRect inPane(widget->mapTo(&view, QPoint(0, 0)), widget->size());
            EXPECT_LE(inPane.right(), view.width()) << width << " " << widget->objectName().toStdString();
        }
    }
}

TEST_F(CollectionTypesSettingsViewTest, FirstNewTemplateReplacesTheEmptyStateAndIsHighlighted)
{
    CollectionTypesSettingsView view(store);
    view.resize(500, 600);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_TRUE(view.cards().isEmpty());
    QLabel* hint = nullptr;
    // The hint is found by its exact text, so rewording it in the view means changing it here too.
    for (QLabel* label : view.findChild<QWidget*>("emptyState")->findChildren<QLabel*>()) {
        if (label->text() == "Click \"New Template\" to create one")
            hint = label;
    }
    ASSERT_NE(hint, nullptr);
    // The label must be at least as wide as its whole text set on one line; the next check asks
    // for the height the label needs at that width.
    EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text())) << "on one line";
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "no line cut off";

    // Cancelling comes first, to show that an abandoned sheet leaves no template behind before a
    // real one is saved.
    view.showNewPresetSheet();
    view.openSheet()->findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(view.openSheet(), nullptr);
    EXPECT_TRUE(store.customPresets().isEmpty());

    saveNewTemplate(view, "My Sampler");
    EXPECT_FALSE(view.showingNewPresetSheet());
    EXPECT_FALSE(view.showsEmptyState());
    // The id comes from the name: "My Sampler" becomes "my-sampler".
    EXPECT_EQ(cardIds(view), QStringList{"my-sampler"});
    EXPECT_EQ(highlighted(view), "my-sampler");
    EXPECT_EQ(view.selectedPresetId(), "my-sampler");
}

// As the user meets it: the sheet on screen over its window, ended each way a user ends it,
// and then off screen and gone, for a new template and for an edited one.
TEST_F(CollectionTypesSettingsViewTest, TheSheetClosesEveryWayTheUserEndsIt)
{
    ASSERT_FALSE(store.addPreset(preset("kit", "Kit")));
    // One way of ending the sheet; saves tells whether the typed name must be in the store
    // afterwards.
    struct Way {
        const char* name;
        std::function<void(PresetEditorSheet*)> end;
        bool saves;
    };
    // Builds a handler that clicks the button with the given object name. It holds only the
    // pointer, which is fine for string literals because they live as long as the program.
    const auto click = [](const char* button) {
        return [button](PresetEditorSheet* sheet) { sheet->findChild<QPushButton*>(button)->click(); };
    };
    const QList<Way> ways{
        {"Save", [](PresetEditorSheet* sheet) { sheet->saveButton()->click(); }, true},
        {"Return", [](PresetEditorSheet* sheet) { QTest::keyClick(sheet->findChild<QLineEdit*>("name"), Qt::Key_Return); },
         true},
        {"Cancel", click("cancel"), false},
        {"Escape", [](PresetEditorSheet* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }, false},
        {"close button", [](PresetEditorSheet* sheet) { sheet->close(); }, false},
    };
    // Each round builds a new view, but the store is shared, so templates saved in earlier rounds
    // are still there.
    for (const bool editing : {false, true}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (editing ? " (edit)" : " (new)"));
            CollectionTypesSettingsView view(store);
            view.show();
            if (editing)
                view.cards().first()->editButton()->click();
            else
                view.findChild<QPushButton*>("newTemplate")->click();
            // QPointer turns null when the sheet is destroyed, so the test can check that it
            // outlives the closing call and that it is really deleted later.
            const QPointer<PresetEditorSheet> sheet = view.openSheet();
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(sheet->isVisible());
            auto* name = sheet->findChild<QLineEdit*>("name");
            name->selectAll();
            // The name includes the way of closing, so that the search at the end of the round can
            // look for it: "Pads Cancel", for instance, must not be in the store.
            QTest::keyClicks(name, QStringLiteral("Pads ") + way.name);

            way.end(sheet);
            ASSERT_TRUE(sheet) << "deleted later, not under the caller";
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_EQ(view.openSheet(), nullptr);
            // Deferred deletes wait for control to return to the event loop, which does not happen
            // inside a test function, so they are delivered by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(sheet);
            const auto presets = store.customPresets();
            EXPECT_EQ(std::any_of(presets.begin(), presets.end(),
                                  [&](const CustomPreset& p) { return p.name == QStringLiteral("Pads ") + way.name; }),
                      way.saves);
        }
    }
}

// "Kit" yields the id "kit", which is taken, so the new template gets "kit-2". The sheet closes as
// after any other save, and the highlight goes to the new card, not to the one that held the id.
TEST_F(CollectionTypesSettingsViewTest, ATemplateWithATakenIdIsAddedUnderAFreeOne)
{
    ASSERT_FALSE(store.addPreset(preset("kit", "Kit")));
    CollectionTypesSettingsView view(store);
    saveNewTemplate(view, "Kit");
    EXPECT_EQ(view.openSheet(), nullptr);
    EXPECT_EQ(cardIds(view), (QStringList{"kit", "kit-2"}));
    EXPECT_EQ(highlighted(view), "kit-2");
}

TEST_F(CollectionTypesSettingsViewTest, AFailedAddKeepsTheSheetOpenWithTheError)
{
    CollectionTypesSettingsView view(store);
    // The store can no longer write its folder.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    // With an ordinary file at the folder's path, the store cannot simply create the folder again
    // and write into it.
    QFile blocker(dir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    saveNewTemplate(view, "Kit");
    PresetEditorSheet* sheet = view.openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->errorText().isEmpty());
    // The template must not stay in memory either when it could not be written.
    EXPECT_TRUE(store.customPresets().isEmpty());
    EXPECT_FALSE(view.selectedPresetId());
}

TEST_F(CollectionTypesSettingsViewTest, EditingStoresTheChangedTemplateUnderItsId)
{
    ASSERT_FALSE(store.addPreset(preset("kit", "Kit")));
    CollectionTypesSettingsView view(store);
    view.cards().first()->editButton()->click();
    ASSERT_EQ(view.presetToEdit()->id, "kit");
    PresetEditorSheet* sheet = view.openSheet();
    // The view itself is not shown in this test, so the sheet is shown explicitly before keys are
    // sent to it.
    sheet->show();
    auto* name = sheet->findChild<QLineEdit*>("name");
    name->selectAll();
    QTest::keyClicks(name, "Renamed");
    sheet->saveButton()->click();
    EXPECT_FALSE(view.presetToEdit());
    // A single template shows that the old one was replaced, not joined by a second. Its id stays
    // "kit" although the new name would yield a different one.
    ASSERT_EQ(store.customPresets().size(), 1);
    EXPECT_EQ(store.customPresets().first().id, "kit");
    EXPECT_EQ(store.customPresets().first().name, "Renamed");
}

TEST_F(CollectionTypesSettingsViewTest, DeletingClearsTheHighlightOnlyOfTheDeletedCard)
{
    ASSERT_FALSE(store.addPreset(preset("a", "A")));
    ASSERT_FALSE(store.addPreset(preset("b", "B")));
    CollectionTypesSettingsView view(store);
    view.show();
    QTest::mouseClick(view.cards().at(0), Qt::LeftButton);
    EXPECT_EQ(highlighted(view), "a");

    // Deletes the card that is not selected first, so the highlight on "a" has to survive the
    // change. The cards are fetched anew for each step, since a deletion changes the list.
    view.cards().at(1)->deleteButton()->click();
    EXPECT_EQ(cardIds(view), QStringList{"a"});
    EXPECT_EQ(highlighted(view), "a");

    view.cards().at(0)->deleteButton()->click();
    EXPECT_TRUE(view.cards().isEmpty());
    EXPECT_FALSE(view.selectedPresetId());
    EXPECT_TRUE(view.showsEmptyState());
}

TEST_F(CollectionTypesSettingsViewTest, HoverShowsTheButtonsBesideTheNameWithoutResizingTheCard)
{
    // The name is long so that it must be shortened once the buttons take their share of the row.
    ASSERT_FALSE(store.addPreset(preset("a", "A Rather Long Name For One Sampler Template")));
    ASSERT_FALSE(store.addPreset(preset("b", "B")));
    CollectionTypesSettingsView view(store);
    view.resize(500, 600);
    view.show();
    QCoreApplication::processEvents();
    CustomPresetCard* card = view.cards().first();
    // Both positions are taken before hovering, so that growth of the card or a shift of its
    // neighbour would show up.
    const QRect cardBefore = card->geometry();
    const QRect neighbourBefore = view.cards().at(1)->geometry();
    EXPECT_FALSE(card->editButton()->isVisible());

    // The enter event is sent directly, so the test does not depend on where the real pointer is;
    // processing events afterwards lets the card lay itself out again.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(card, &enter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->editButton()->isVisible());
    EXPECT_TRUE(card->deleteButton()->isVisible());
    EXPECT_EQ(card->geometry(), cardBefore);
    EXPECT_EQ(view.cards().at(1)->geometry(), neighbourBefore);
    // The name gives way to the buttons, shortened but never under them.
    const QRect name = card->nameLabel()->geometry();
    // The button's left edge is mapped to the card's coordinates; the name has to end no further
    // right than that.
    EXPECT_LE(name.right(), card->editButton()->mapTo(card, QPoint(0, 0)).x());
    EXPECT_TRUE(card->nameLabel()->shownText().endsWith(QStringLiteral("…")));
    // At least three characters must remain besides the ellipsis, so the name does not shrink to
    // the ellipsis alone.
    EXPECT_GE(card->nameLabel()->shownText().size(), 4);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->deleteButton()->isVisible());
    EXPECT_EQ(card->geometry(), cardBefore);
}

// A requirement that is not set adds no text, so a template without any gives an empty list.
TEST(CustomPresetCardSummaryTest, ShowsOnlyTheSetRequirements)
{
    struct Case {
        std::optional<double> rate;
        std::optional<int> bits;
        std::optional<int> channels;
        QStringList expected;
    };
    const double huge = 1e300;
    // Rates are shown in whole kilohertz, 44100 as "44kHz", and six channels read "Stereo" just as
    // two do. NaN, infinity and 1e300 cannot be turned into an integer, so the rate is left out,
    // while the rest stays: the NaN row still shows "16-bit".
    const QList<Case> cases{
        {{}, {}, {}, {}},
        {44100, 24, 1, {"44kHz", "24-bit", "Mono"}},
        {22050, {}, 2, {"22kHz", "Stereo"}},
        {{}, {}, 6, {"Stereo"}},
        {std::numeric_limits<double>::quiet_NaN(), 16, {}, {"16-bit"}},
        {std::numeric_limits<double>::infinity(), {}, {}, {}},
        {huge, {}, {}, {}},
    };
    for (const Case& c : cases) {
        CustomPreset::AudioRequirements audio;
        audio.sampleRate = c.rate;
        audio.bitDepth = c.bits;
        audio.channels = c.channels;
        EXPECT_EQ(CustomPresetCard::summary(audio), c.expected) << c.expected.join(',').toStdString();
    }
}
