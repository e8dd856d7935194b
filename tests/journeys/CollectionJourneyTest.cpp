/*
 * Drags samples from a sample library onto a module's collection and checks the converted files on
 * disk. One test creates an empty collection through its sheet and drags a selection of samples;
 * the other adds a folder that already holds files and drags a whole folder row. In both, the
 * libraries must be listed and settled before the drag, and the copy must be finished before the
 * files are read back with AudioFileReader.
 */
#include "JourneyFixture.h"

#include "audio/io/AudioFileReader.h"
#include "library/manager/LibraryManager.h"
#include "model/rules/BuiltInModule.h"
#include "model/rules/CollectionType.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace collection_journey_test {
namespace {

using namespace journeys;

// Adds nothing to JourneyTest; it gives these tests their suite name.
class CollectionJourneyTest : public JourneyTest {};

TEST_F(CollectionJourneyTest, ANewModuleCollectionTakesDraggedSamplesConverted)
{
    const QString sounds = homeFolder("Sounds");
    // Three kicks and two breaks, so the search for Kick has something to leave out.
    writeDemoLibrary(sounds, {{"Drums/Kicks", "Kick", 3, 55}, {"Loops", "Break", 2, 110}});
    start();
    chooseFolder = sounds;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
    waitUntilSettled();

    // A new Morphagene collection, from the sidebar's add menu.
    const QString reelsFolder = home() + "/Reels";
    // The folder answer has to be in place before Create... is clicked. The new collection then
    // appears as Reels, the last part of this path.
    answerSheets([](const QString&, const QString&) -> std::optional<QString> { return std::nullopt; }, reelsFolder);
    chooseFromMenu(sidebar()->addButton(), "New Collection...");
    ASSERT_TRUE(waitFor([&] { return content()->newLibrarySheet() && content()->newLibrarySheet()->isVisible(); }));
    QDialog* sheet = content()->newLibrarySheet();
    auto* picker = sheet->findChild<QComboBox*>("modulePicker");
    ASSERT_TRUE(picker);
    picker->setFocus();
    QTest::keyClicks(picker, "Morphagene");
    // Typing moves the picker to the matching entry. The test stops here if it landed elsewhere,
    // since the format checks below hold for this module.
    ASSERT_EQ(picker->currentText(), "Morphagene");
    QTest::mouseClick(button(sheet, "Create..."), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Reels") != nullptr; }));
    waitUntilSettled();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
    const SampleLibraryPtr reels = library("Reels");
    EXPECT_EQ(reels->collectionType(), CollectionType(BuiltInModule::morphagene));
    EXPECT_TRUE(sidebarShows(rowKey(reels)));

    // Back in the sample library, select the kicks and drag them onto the collection: its copy
    // sheet opens for it.
    clickSidebarRow(library("Sounds"), rowKey(library("Sounds")));
    search("Kick");
    // With the folder rows hidden, the list can be compared as plain samples.
    QTest::mouseClick(filterBar()->hideFoldersToggle(), Qt::LeftButton);
    // The rows are clicked by name, so the filtered list must be complete first.
    ASSERT_TRUE(waitFor([&] { return listedSamples() == QStringList{"Kick 01", "Kick 02", "Kick 03"}; }))
        << listed().join(", ").toStdString();
    clickRow("Kick 01");
    // The Shift click extends the selection from 01 to 03 and so takes in 02. The drag then starts
    // on 02, a row inside the selection, and has to carry all three.
    clickRow("Kick 03", Qt::ShiftModifier);
    ASSERT_TRUE(copyByDragging("Kick 02", reels));

    // On disk: the module's format, in the collection's root.
    const QStringList copied = QDir(reelsFolder).entryList({"*.wav"}, QDir::Files, QDir::Name);
    EXPECT_EQ(copied, (QStringList{"Kick 01.wav", "Kick 02.wav", "Kick 03.wav"}));
    // Each file is opened again, because a plain copy under the right name would pass the check
    // above.
    for (const QString& name : copied) {
        const auto reader = AudioFileReader::open(reelsFolder + "/" + name);
        ASSERT_TRUE(reader) << name.toStdString();
        EXPECT_EQ(reader->fileSettings().sampleRate, 48000) << name.toStdString();
        EXPECT_EQ(reader->fileSettings().channels, 2) << name.toStdString();
        EXPECT_TRUE(reader->fileSettings().isFloat) << name.toStdString();
        EXPECT_EQ(reader->fileSettings().bitDepth, 32) << name.toStdString();
    }
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
}

// A folder of the sample library dragged onto a collection is copied through the copy sheet,
// converted to the module's format; the sample library keeps the folder and its files.
TEST_F(CollectionJourneyTest, AFolderDraggedOntoACollectionIsCopiedAndStaysInItsLibrary)
{
    const QString sounds = homeFolder("Sounds");
    // The paths are kept so that each original can be looked for after the copy.
    const QStringList originals = writeDemoLibrary(sounds, {{"Drums/Kicks", "Kick", 3, 55}, {"Loops", "Break", 2, 110}});
    const QString reelsFolder = homeFolder("Reels");
    writeMorphageneCard(reelsFolder);
    start();
    chooseFolder = sounds;
    QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
    chooseFolder = reelsFolder;
    chooseFromMenu(sidebar()->addButton(), "Add Collection...");
    ASSERT_TRUE(waitFor([&] { return library("Reels") != nullptr; }));
    waitUntilSettled();
    const SampleLibraryPtr reels = library("Reels");
    // The test names no module when it adds this folder, so the type has to be found from the
    // folder itself. The conversion checks below depend on it.
    ASSERT_EQ(reels->collectionType(), CollectionType(BuiltInModule::morphagene));
    const SampleLibraryPtr soundsLibrary = library("Sounds");
    // Taken before the drag, to compare with the count afterwards.
    const qsizetype soundsCount = soundsLibrary->samples().size();

    clickSidebarRow(soundsLibrary, rowKey(soundsLibrary));
    ASSERT_TRUE(waitFor([&] { return listed().contains("Drums"); })) << listed().join(", ").toStdString();
    dragRowToSidebar("Drums", reels, rowKey(reels));
    QDialog* copy = nullptr;
    // The assignment inside the condition fetches the sheet again at each poll, so copy points to
    // the visible sheet once the wait succeeds.
    ASSERT_TRUE(waitFor([&] { return (copy = content()->copyToLibrarySheet()) && copy->isVisible(); }));
    QStringList shown;
    // Hidden labels are left out, so the text must really be on show. The three kicks lie in
    // Drums/Kicks, which means the count has to include nested folders.
    for (QLabel* label : copy->findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    EXPECT_TRUE(shown.contains("3 samples selected")) << shown.join(" | ").toStdString();
    auto* picker = copy->findChild<QComboBox*>("libraryPicker");
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->currentText().contains("Reels")) << picker->currentText().toStdString();
    // The slash stands for the collection's root, where the files are looked for below.
    EXPECT_EQ(copy->findChild<QComboBox*>("folderPicker")->currentText(), "/");
    QTest::mouseClick(button(copy, "Copy"), Qt::LeftButton);
    // Done appears when the copying has ended, so reading the folder sooner could find files
    // missing. Conversion gets up to 30 seconds.
    ASSERT_TRUE(waitFor([&] { return shownButton(copy, "Done") != nullptr; }, 30000));
    QTest::mouseClick(button(copy, "Done"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !content()->copyToLibrarySheet(); }));

    // Converted copies in the collection; the sample library as it was.
    const QStringList copied = QDir(reelsFolder).entryList({"Kick*.wav"}, QDir::Files, QDir::Name);
    EXPECT_EQ(copied, (QStringList{"Kick 01.wav", "Kick 02.wav", "Kick 03.wav"}));
    for (const QString& name : copied) {
        const auto reader = AudioFileReader::open(reelsFolder + "/" + name);
        ASSERT_TRUE(reader) << name.toStdString();
        EXPECT_EQ(reader->fileSettings().sampleRate, 48000) << name.toStdString();
        EXPECT_TRUE(reader->fileSettings().isFloat) << name.toStdString();
    }
    // Three copies join the two samples already there. This is waited for, as the list may be
    // updated later than the disk.
    EXPECT_TRUE(waitFor([&] { return reels->samples().size() == 5; })) << reels->samples().size();
    for (const QString& original : originals)
        EXPECT_TRUE(QFileInfo(original).isFile()) << original.toStdString();
    // An unchanged count, together with the files checked above, tells a copy from a move.
    EXPECT_EQ(soundsLibrary->samples().size(), soundsCount);
    EXPECT_TRUE(listed().contains("Drums"));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
}

} // namespace
} // namespace collection_journey_test
