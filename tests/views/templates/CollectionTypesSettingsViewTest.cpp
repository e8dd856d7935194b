#include "views/templates/CollectionTypesSettingsView.h"

#include "model/templates/PresetManager.h"
#include "support/TestSandbox.h"
#include "views/icons/ColorNames.h"
#include "views/templates/CustomPresetCard.h"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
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

class CollectionTypesSettingsViewTest : public testing::Test {
protected:
    TestSandbox sandbox;
    QString dir = sandbox.path("presets");
    PresetManager store{dir};

    QStringList cardIds(const CollectionTypesSettingsView& view) const
    {
        QStringList ids;
        for (CustomPresetCard* card : view.cards())
            ids.append(card->preset().id);
        return ids;
    }

    std::optional<QString> highlighted(const CollectionTypesSettingsView& view) const
    {
        for (CustomPresetCard* card : view.cards()) {
            if (card->isSelected())
                return card->preset().id;
        }
        return std::nullopt;
    }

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
    for (QWidget* tile : view.moduleTiles())
        ids.append(tile->objectName());
    EXPECT_EQ(ids, (QStringList{"multigrain", "morphagene", "squidSalmple", "ericaSampleDrum",
                                "radioMusic", "rample", "blackbox", "octatrack", "digitakt"}));
}

TEST_F(CollectionTypesSettingsViewTest, FirstNewTemplateReplacesTheEmptyStateAndIsHighlighted)
{
    CollectionTypesSettingsView view(store);
    view.show();
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_TRUE(view.cards().isEmpty());

    view.showNewPresetSheet();
    view.openSheet()->findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(view.openSheet(), nullptr);
    EXPECT_TRUE(store.customPresets().isEmpty());

    saveNewTemplate(view, "My Sampler");
    EXPECT_FALSE(view.showingNewPresetSheet());
    EXPECT_FALSE(view.showsEmptyState());
    EXPECT_EQ(cardIds(view), QStringList{"my-sampler"});
    EXPECT_EQ(highlighted(view), "my-sampler");
    EXPECT_EQ(view.selectedPresetId(), "my-sampler");
}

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
    QFile blocker(dir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    saveNewTemplate(view, "Kit");
    PresetEditorSheet* sheet = view.openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->errorText().isEmpty());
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
    sheet->show();
    auto* name = sheet->findChild<QLineEdit*>("name");
    name->selectAll();
    QTest::keyClicks(name, "Renamed");
    sheet->saveButton()->click();
    EXPECT_FALSE(view.presetToEdit());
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

    view.cards().at(1)->deleteButton()->click();
    EXPECT_EQ(cardIds(view), QStringList{"a"});
    EXPECT_EQ(highlighted(view), "a");

    view.cards().at(0)->deleteButton()->click();
    EXPECT_TRUE(view.cards().isEmpty());
    EXPECT_FALSE(view.selectedPresetId());
    EXPECT_TRUE(view.showsEmptyState());
}

TEST_F(CollectionTypesSettingsViewTest, CardButtonsShowWhileThePointerIsOver)
{
    ASSERT_FALSE(store.addPreset(preset("a", "A")));
    CollectionTypesSettingsView view(store);
    view.show();
    CustomPresetCard* card = view.cards().first();
    EXPECT_FALSE(card->editButton()->isVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->editButton()->isVisible());
    EXPECT_TRUE(card->deleteButton()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->deleteButton()->isVisible());
}

TEST(CustomPresetCardSummaryTest, ShowsOnlyTheSetRequirements)
{
    struct Case {
        std::optional<double> rate;
        std::optional<int> bits;
        std::optional<int> channels;
        QStringList expected;
    };
    const double huge = 1e300;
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
