/*
 * Drives the preset editor sheet through key presses, clicks and combo choices on widgets looked
 * up by object name, then checks what its owner is told. The fixture plays the owner: its save
 * callback records the preset in saved and hands back answer, and its cancel callback counts in
 * cancels. A test calls open() first, since find() and choose() work on the sheet it creates.
 * Results are read from those members, from the sheet's error text and from the state of the
 * widgets.
 */
#include "views/templates/PresetEditorSheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The callbacks given to the sheet capture this and write to the other members. The sheet is
// declared last so that it is destroyed first, while those members still exist.
class PresetEditorSheetTest : public testing::Test {
protected:
    // Empty until the save callback first runs, so an empty value also proves that nothing was
    // saved. Each later save overwrites it.
    std::optional<CustomPreset> saved;
    // Read at the moment of each save, not when the sheet opens. Empty accepts the preset; a text
    // refuses it and is the error the sheet must show.
    std::optional<QString> answer;
    int cancels = 0;
    std::unique_ptr<PresetEditorSheet> sheet;

    void open(std::optional<CustomPreset> preset = std::nullopt, QSet<QString> taken = {})
    {
        sheet = std::make_unique<PresetEditorSheet>(
            std::move(preset), std::move(taken),
            [this](const CustomPreset& p) {
                saved = p;
                return answer;
            },
            [this] { ++cancels; });
        // A child widget's isVisible() is true only while its window is shown, so the visibility
        // checks in the tests depend on this call.
        sheet->show();
    }

    template <typename T>
    T* find(const char* name)
    {
        T* widget = sheet->findChild<T*>(QLatin1String(name));
        // ASSERT_NE cannot be used here because it returns without a value, and this function has
        // to return a pointer.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void choose(const char* combo, const QString& text)
    {
        auto* box = find<QComboBox>(combo);
        const int index = box->findText(text);
        // findText() gives -1 for an entry that is not listed. The ASSERT leaves only this helper,
        // so the calling test carries on with the old selection.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, which Qt reserves for a choice made by the
        // user, so it is emitted by hand for handlers connected to that signal.
        emit box->activated(index);
    }
};

} // namespace

TEST_F(PresetEditorSheetTest, SaveIsEnabledOnlyForANameAndHandsTheTemplateOver)
{
    // The taken id is the one that "Drum Kit 2" itself produces, so the saved id must gain a
    // further suffix and become drum-kit-2-2.
    open({}, {"drum-kit-2"});
    auto* name = find<QLineEdit>("name");
    QTest::keyClicks(name, "  \t ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    name->clear();
    QTest::keyClicks(name, "  Drum Kit 2 ");
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    // Return in the name field has to save by itself; the save button is not clicked in this test.
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Drum Kit 2");
    EXPECT_EQ(saved->id, "drum-kit-2-2");
    EXPECT_EQ(saved->icon, "folder.fill");
    EXPECT_EQ(saved->color, "blue");
    EXPECT_TRUE(sheet->errorText().isEmpty());
}

TEST_F(PresetEditorSheetTest, ARefusedSaveShowsTheErrorAndKeepsTheSheetOpen)
{
    answer = QStringLiteral("A preset with ID 'x' already exists");
    open();
    QTest::keyClicks(find<QLineEdit>("name"), "X");
    sheet->saveButton()->click();
    EXPECT_EQ(sheet->errorText(), *answer);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(PresetEditorSheetTest, OneCancelEscapeAndTheCloseButtonOnlyTellTheOwner)
{
    open();
    QStringList cancelButtons;
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == "Cancel")
            cancelButtons << button->objectName();
    // Comparing the whole list checks both that just one visible button reads "Cancel" and that it
    // is the one named cancel.
    EXPECT_EQ(cancelButtons, QStringList{"cancel"});
    find<QPushButton>("cancel")->click();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    sheet->close();
    // The button, Escape and close() each report once. The sheet stays visible after all three
    // because hiding it is left to the owner.
    EXPECT_EQ(cancels, 3);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(PresetEditorSheetTest, ASwitchedOffRequirementKeepsItsValueForLater)
{
    open();
    QTest::keyClicks(find<QLineEdit>("name"), "T");
    auto* toggle = find<QCheckBox>("hasSampleRate");
    auto* rate = find<QComboBox>("sampleRate");
    EXPECT_FALSE(rate->isEnabled());
    toggle->click();
    EXPECT_TRUE(rate->isEnabled());
    choose("sampleRate", "96 kHz");
    toggle->click();
    sheet->saveButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->audio.sampleRate);

    // Switching the requirement back on must bring back 96 kHz without a new choice, although the
    // save in between left the sample rate out.
    toggle->click();
    EXPECT_EQ(rate->currentText(), "96 kHz");
    sheet->saveButton()->click();
    EXPECT_EQ(saved->audio.sampleRate, 96000);
}

TEST_F(PresetEditorSheetTest, LoadedValuesOutsideThePickersSelectNothingAndSurvive)
{
    CustomPreset preset;
    preset.id = "mine";
    preset.name = "Mine";
    preset.icon = "not.a.listed.icon";
    preset.color = "gray";
    preset.audio.sampleRate = 22050;
    preset.audio.bitDepth = 8;
    // The preset's own id is among the taken ones, yet editing must keep it as "mine" rather than
    // make it unique again.
    open(preset, {"mine"});
    // -1 is the combo box's "nothing selected". Falling back to a listed entry instead could
    // replace 22050 on the next save.
    EXPECT_EQ(find<QComboBox>("sampleRate")->currentIndex(), -1);
    EXPECT_EQ(find<QComboBox>("bitDepth")->currentIndex(), -1);
    EXPECT_EQ(find<QComboBox>("icon")->currentIndex(), -1);
    for (QAbstractButton* swatch : sheet->findChildren<QAbstractButton*>()) {
        if (swatch->objectName().startsWith("swatch-")) {
            EXPECT_NE(swatch->objectName(), "swatch-gray");
        }
    }
    sheet->saveButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, "mine");
    EXPECT_EQ(saved->audio.sampleRate, 22050);
    EXPECT_EQ(saved->audio.bitDepth, 8);
    EXPECT_EQ(saved->icon, "not.a.listed.icon");

    find<QAbstractButton>("swatch-teal")->click();
    sheet->saveButton()->click();
    EXPECT_EQ(saved->color, "teal");
}

TEST_F(PresetEditorSheetTest, StructureRowsAppearForTheTypesThatUseThem)
{
    open();
    auto* parent = find<QLineEdit>("parentFolder");
    auto* prefix = find<QLineEdit>("folderPrefix");
    auto* maxFolders = find<QLineEdit>("maxFolders");
    auto* files = find<QLineEdit>("filesPerFolder");
    EXPECT_FALSE(files->isVisible());
    find<QCheckBox>("hasStructure")->click();
    EXPECT_TRUE(files->isVisible());
    EXPECT_EQ(files->text(), "128");
    EXPECT_FALSE(parent->isVisible());
    EXPECT_FALSE(maxFolders->isVisible());

    choose("structureType", "Named with Prefix");
    EXPECT_TRUE(parent->isVisible());
    EXPECT_TRUE(prefix->isVisible());
    EXPECT_TRUE(maxFolders->isVisible());
    EXPECT_EQ(maxFolders->text(), "16");

    choose("structureType", "Single Folder");
    EXPECT_TRUE(parent->isVisible());
    EXPECT_FALSE(prefix->isVisible());
    EXPECT_FALSE(maxFolders->isVisible());

    // Text that is no number leaves the value alone.
    files->selectAll();
    // With the old text selected, typing replaces 128 instead of adding to it, so the saved 128
    // has to come from the stored value and not from the field.
    QTest::keyClicks(files, "abc");
    QTest::keyClicks(find<QLineEdit>("name"), "T");
    sheet->saveButton()->click();
    ASSERT_TRUE(saved && saved->structure);
    EXPECT_EQ(saved->structure->filesPerFolder, 128);
}
