/*
 * Drives the export sheet through the real window: folders are written to disk, added as a sample
 * library and a collection, rows are clicked, and the result is read from both the sheet's state
 * and the target folder. The tests share one setup helper, which must succeed before the sidebar
 * or browser is used. They cover conversion, refusal to overwrite, a card that runs out of room,
 * cue points surviving two copies, and keyboard focus after a sheet closes.
 */
#include "JourneyFixture.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "library/manager/LibraryManager.h"
#include "support/LimitedSpace.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/sheets/ExportSheet.h"
#include "views/sheets/ExportSheetState.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace export_journey_test {
namespace {

using namespace journeys;

class ExportJourneyTest : public JourneyTest {
protected:
    // Starts with home's "Sounds" as the sample library and `reels` as a collection, settled.
    bool startWithSoundsAndReels(const QString& reels)
    {
        start();
        // The folder is stored in chooseFolder before the click that asks for one, and again
        // before the menu choice below.
        chooseFolder = home() + "/Sounds";
        QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
        if (!waitFor([&] { return library("Sounds") != nullptr; }))
            return false;
        chooseFolder = reels;
        chooseFromMenu(sidebar()->addButton(), "Add Collection...");
        // This waits for the fixed name "Reels" whatever path was passed, so callers hand in a
        // folder of that name.
        if (!waitFor([&] { return library("Reels") != nullptr; }))
            return false;
        waitUntilSettled();
        return true;
    }

    // The texts the sheet shows, top to bottom.
    static QStringList shownTexts(QWidget* sheet)
    {
        // Hidden and empty labels are left out, so a message the sheet holds without showing does
        // not satisfy a check.
        QStringList texts;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        return texts;
    }

    // Hidden files are included so that a leftover dot-file would make a comparison fail.
    // Subfolders are not listed, and sorting by name lets callers compare with a fixed list.
    static QStringList files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(ExportJourneyTest, ACollectionGoesToACardInItsLayoutAndAFullCardKeepsNoPartialFile)
{
    writeDemoLibrary(homeFolder("Sounds"), {{"", "Kick", 1, 55}});
    const QString reels = homeFolder("Reels");
    writeMorphageneCard(reels);
    writeTone(reels + "/mg3.wav", 110, 1.0); // about 380 kB once converted
    ASSERT_TRUE(startWithSoundsAndReels(reels));

    // The collection's three reels, selected in its browser.
    clickSidebarRow(library("Reels"), rowKey(library("Reels")));
    // The parentheses keep the macro from splitting the braced list at its commas.
    ASSERT_EQ(listedSamples(), (QStringList{"mg1", "mg2", "mg3"}));
    clickRow("mg1");
    // Shift extends the selection from mg1 to mg3, which takes in mg2 between them.
    clickRow("mg3", Qt::ShiftModifier);

    const QString card = homeFolder("CARD");
    ExportSheet* sheet = exportTo(card);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->state().exportResult()) << "no result";
    EXPECT_TRUE(sheet->state().exportResult()->failed.isEmpty());
    EXPECT_EQ(files(card), (QStringList{"mg1.wav", "mg2.wav", "mg3.wav"}));
    for (const QString& name : files(card)) {
        const auto reader = AudioFileReader::open(card + "/" + name);
        ASSERT_TRUE(reader) << name.toStdString();
        EXPECT_EQ(reader->fileSettings().sampleRate, 48000) << name.toStdString();
        EXPECT_EQ(reader->fileSettings().channels, 2) << name.toStdString();
        EXPECT_TRUE(reader->fileSettings().isFloat) << name.toStdString();
    }
    QTest::mouseClick(button(sheet, "Done"), Qt::LeftButton);
    // The finished sheet has to be gone before the next export, whose result would otherwise be
    // hard to tell from this one.
    ASSERT_TRUE(waitFor([&] { return !content()->exportSheet(); }));

    // The same reels again: each is left out, and the sheet says which and why.
    sheet = exportTo(card);
    ASSERT_TRUE(sheet && sheet->state().exportResult());
    // The card still holds the files of the first export, so all three names collide.
    EXPECT_EQ(sheet->state().exportResult()->skipped.size(), 3);
    // Spelling out QString converts each literal; with auto, `reel + ": ..."` would add two char
    // pointers and not compile.
    for (const QString reel : {"mg1", "mg2", "mg3"})
        EXPECT_TRUE(shownTexts(sheet).contains(reel + ": File already exists")) << shownTexts(sheet).join(", ").toStdString();
    QTest::mouseClick(button(sheet, "Done"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !content()->exportSheet(); }));

    // A card with room for the two short reels only.
    const QString small = homeFolder("SMALL");
    // The limit is 153600 bytes. One second of mg3 at 48000 frames, 2 channels and 4 bytes a
    // sample takes 384000, so it cannot fit even alone.
    LimitedSpace space(small, 150 * 1024);
    // Skipping returns from the test here, after the checks above have already run.
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    sheet = exportTo(small);
    ASSERT_TRUE(sheet && sheet->state().exportResult());
    // Exactly one failure is asserted first because the lines below dereference first().
    ASSERT_EQ(sheet->state().exportResult()->failed.size(), 1);
    EXPECT_EQ(sheet->state().exportResult()->failed.first().sample->name(), "mg3");
    EXPECT_TRUE(shownTexts(sheet).contains("Failed")) << shownTexts(sheet).join(", ").toStdString();
    // The expected text is built from the error in the result, so this checks that the sheet shows
    // that error without fixing its wording.
    EXPECT_TRUE(shownTexts(sheet).contains("mg3: " + describe(sheet->state().exportResult()->failed.first().error)))
        << shownTexts(sheet).join(", ").toStdString();
    EXPECT_EQ(files(small), (QStringList{"mg1.wav", "mg2.wav"})) << "nothing partial, no temporary file";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
    QTest::mouseClick(button(sheet, "Done"), Qt::LeftButton);
}

TEST_F(ExportJourneyTest, ALabelledReelKeepsItsSplicesThroughTheCollectionToTheCard)
{
    writeSlicedSample(homeFolder("Sounds") + "/Chopped Break.wav");
    const QString reels = homeFolder("Reels");
    writeMorphageneCard(reels);
    ASSERT_TRUE(startWithSoundsAndReels(reels));

    // The 44.1 kHz reel, dragged onto the Morphagene collection, is converted to 48 kHz: its four
    // splices move with the audio and keep their names.
    clickSidebarRow(library("Sounds"), rowKey(library("Sounds")));
    ASSERT_EQ(listedSamples(), QStringList{"Chopped Break"});
    clickRow("Chopped Break");
    ASSERT_TRUE(copyByDragging("Chopped Break", library("Reels")));

    QList<CuePoint> splices;
    const QStringList names{"Kick", "Snare", "Ghost", "Crash"};
    // Ids count from 1 and positions are half a second apart at 48 kHz: Kick is 1 at frame 0,
    // Crash is 4 at frame 72000. At 44.1 kHz the same moments lie 22050 frames apart, so
    // unconverted positions would not match.
    for (int i = 0; i < names.size(); ++i)
        splices << CuePoint{quint32(i + 1), quint32(i * 24000), names[i], std::nullopt, std::nullopt};
    const QString inCollection = reels + "/Chopped Break.wav";
    const auto reader = AudioFileReader::open(inCollection);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->fileSettings().sampleRate, 48000);
    EXPECT_TRUE(reader->fileSettings().isFloat);
    EXPECT_EQ(readCuePoints(inCollection, std::nullopt, std::nullopt), splices);
    waitUntilSettled();

    // From the collection to a card.
    clickSidebarRow(library("Reels"), rowKey(library("Reels")));
    ASSERT_TRUE(waitFor([&] { return listedSamples().contains("Chopped Break"); })) << listed().join(", ").toStdString();
    clickRow("Chopped Break");
    const QString card = homeFolder("CARD");
    ExportSheet* sheet = exportTo(card);
    ASSERT_TRUE(sheet && sheet->state().exportResult());
    ASSERT_EQ(sheet->state().exportResult()->exported.size(), 1);
    const QStringList onCard = files(card);
    // The name is taken from the folder, so the test does not depend on what the export calls the
    // file; the size check guards first().
    ASSERT_EQ(onCard.size(), 1);
    EXPECT_EQ(readCuePoints(card + "/" + onCard.first(), std::nullopt, std::nullopt), splices);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
    QTest::mouseClick(button(sheet, "Done"), Qt::LeftButton);
}

// Closing a sheet gives the keys back to the search field they were typed into: what is typed
// next, Space among it, goes on into the search.
TEST_F(ExportJourneyTest, ClosingASheetGivesTheKeysBackToTheSearchField)
{
    writeDemoLibrary(homeFolder("Sounds"), {{"", "Kick", 1, 55}});
    const QString reels = homeFolder("Reels");
    writeMorphageneCard(reels);
    ASSERT_TRUE(startWithSoundsAndReels(reels));
    clickSidebarRow(library("Reels"), rowKey(library("Reels")));
    clickRow("mg1");
    QLineEdit* field = filterBar()->searchField();
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), field);

    // Each entry opens a sheet, closes it with its button and returns true only once the window no
    // longer has it.
    const QList<std::pair<const char*, std::function<bool()>>> sheets{
        {"export", [&] {
             ExportSheet* sheet = exportTo(homeFolder("CARD"));
             if (!sheet || !sheet->state().exportResult())
                 return false;
             QTest::mouseClick(button(sheet, "Done"), Qt::LeftButton);
             return waitFor([&] { return !content()->exportSheet(); });
         }},
        {"new collection", [&] {
             chooseFromMenu(sidebar()->addButton(), "New Collection...");
             QDialog* sheet = content()->newLibrarySheet();
             // The predicate fetches the sheet anew on each poll, so the click below uses the
             // pointer last seen visible.
             if (!waitFor([&] { return (sheet = content()->newLibrarySheet()) && sheet->isVisible(); }))
                 return false;
             QTest::mouseClick(button(sheet, "Cancel"), Qt::LeftButton);
             return waitFor([&] { return !content()->newLibrarySheet(); });
         }},
    };
    for (const auto& [name, closeSheet] : sheets) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(closeSheet());
        // Pending events are handled first, so the focus is read after the sheet's closing has
        // taken effect.
        settle();
        // Typed where the keyboard is, no window activated by the test.
        QWindow* keys = QGuiApplication::focusWindow();
        ASSERT_TRUE(keys) << "no window has the keyboard";
        // A QByteArray yields just the three characters; looping over the literal itself would
        // also type its terminating null.
        for (const char key : QByteArray("m g"))
            QTest::keyClick(keys, key);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), "m g");
        // Without this the second round would find "m gm g" in the field.
        field->clear();
    }
}

} // namespace
} // namespace export_journey_test
