/*
 * Checks what one run of the application leaves for the next by running it in child processes over
 * a shared home folder. The parent process fills that folder and passes its path on through
 * CW_JOURNEY_HOME. In the first test one run makes changes through the window and the next reads
 * them back. In the second, temporary files are planted between two runs, and the parent looks
 * afterwards at which are left. The runs depend on their order, since the later one needs the
 * settings saved by the earlier.
 */
#include "JourneyFixture.h"

#include "app/InstanceCheck.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/ContentPlaceholderView.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/browser/header/FilterBar.h"
#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/RatingView.h"
#include "views/inspector/controls/TagCloudView.h"
#include "views/inspector/metadata/MetadataEditorState.h"
#include "views/inspector/metadata/MetadataEditorView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/main/sidebar/LibrarySidebar.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>


namespace restart_journey_test {
namespace {

using namespace journeys;

// What the first run enters for a sample and the second expects to find again.
struct Kept {
    QString sample;
    // Listed in alphabetical order, because the second run sorts the tags it reads before
    // comparing.
    QStringList tags;
    int rating;
};

// The tag filter at the end of the second run expects the two samples that have "boomy" here, Kick
// 02 and Rain 02, so a change to these tags has to be carried over there.
const QList<Kept> kept{{"Kick 02", {"boomy"}, 4}, {"Snare 01", {"crisp"}, 2}, {"Rain 02", {"boomy", "wet"}, 5}};

// Each run of the application is a process of its own, as a restart is: the second one finds
// only what the first left in the settings and support files under the shared home folder.
class RestartJourneyTest : public JourneyTest {
public:
    void firstRun()
    {
        start();
        chooseFolder = home() + "/Sounds";
        QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return library("Sounds") != nullptr; }, 10000));
        waitUntilSettled();
        chooseFolder = home() + "/Card";
        chooseFromMenu(sidebar()->addButton(), "Add Collection...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return library("Card") != nullptr; }, 10000));
        waitUntilSettled();

        for (const Kept& each : kept) {
            MetadataEditorView* editor = inspectSample(each.sample);
            ASSERT_TRUE(editor);
            for (const QString& tag : each.tags) {
                QTest::keyClicks(editor->tagField(), tag);
                // Return turns the typed text into a tag, so that the next one starts in an empty
                // field.
                QTest::keyClick(editor->tagField(), Qt::Key_Return);
            }
            // The rating is set by clicking the middle of its star: for Kick 02 that is
            // starRect(4).
            QTest::mouseClick(editor->ratingView(), Qt::LeftButton, {},
                              editor->ratingView()->starRect(each.rating).center());
            // Waits for the editor to finish with this sample before the next is selected or the
            // application quits.
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->model()->isIdle(); }, 5000));
        }

        // Open the sample library and one of its folders in the sidebar, then leave with the
        // collection selected.
        const SampleLibraryPtr sounds = library("Sounds");
        // The library is opened before Drums, whose row can be clicked only once its parent is
        // open.
        clickSidebarChevron(sounds, rowKey(sounds));
        clickSidebarChevron(sounds, rowKey(sounds, "Drums"));
        EXPECT_TRUE(sidebarShows(rowKey(sounds, "Drums/Kicks")));
        // Leaves the collection selected on purpose: the second run expects Sounds to be selected,
        // which shows that the start goes by the first library and not by the last selection.
        clickSidebarRow(library("Card"), rowKey(library("Card")));
        EXPECT_EQ(content()->toolbar()->titleLabel()->text(), "Card");
        quitFromMenu();
    }

    void secondRun()
    {
        start();
        waitUntilSettled();
        const SampleLibraryPtr sounds = library("Sounds");
        ASSERT_TRUE(sounds && library("Card"));
        EXPECT_TRUE(sounds->isMasterLibrary());
        EXPECT_EQ(content()->toolbar()->titleLabel()->text(), "Sounds") << "the first library is selected at start";
        EXPECT_TRUE(sidebarShows(rowKey(sounds, "Drums")));
        // This row shows only if both the library and Drums were opened again. Loops was left
        // closed, so its Pads folder must stay hidden.
        EXPECT_TRUE(sidebarShows(rowKey(sounds, "Drums/Kicks")));
        EXPECT_FALSE(sidebarShows(rowKey(sounds, "Loops/Pads"))) << "only what was open opens again";
        for (const Kept& each : kept) {
            MetadataEditorView* editor = inspectSample(each.sample);
            ASSERT_TRUE(editor);
            QStringList tags;
            for (const TagChip* chip : editor->tagCloud()->chips())
                tags << chip->tag();
            // Sorted so that the order of the chips does not matter.
            tags.sort();
            EXPECT_EQ(tags, each.tags) << each.sample.toStdString();
            EXPECT_EQ(editor->ratingView()->rating(), each.rating) << each.sample.toStdString();
        }
        // The search is cleared first, so that the tag filter works on the whole library and can
        // list both samples.
        QTest::mouseClick(filterBar()->searchClearButton(), Qt::LeftButton);
        settle();
        chooseFromMenu(filterBar()->tagsChip(), "boomy");
        EXPECT_TRUE(waitFor([&] { return listedSamples() == QStringList{"Kick 02", "Rain 02"}; }))
            << listed().join(", ").toStdString();
        quitFromMenu();
    }
};

TEST_F(RestartJourneyTest, TagsRatingsAndTheOpenSidebarComeBackAfterARestart)
{
    // In this style the child starts the test program afresh and runs this test from its beginning
    // up to the death test it is meant for, so the lines in between run in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static QTemporaryDir shared; // this process's; the runs below find it through the environment
    // Empty in the first process, already set in the children, which inherit it. Only the parent
    // therefore writes the demo files, and a child does not overwrite what an earlier run changed.
    const bool isParent = qEnvironmentVariableIsEmpty("CW_JOURNEY_HOME");
    if (isParent) {
        // Set before the files are written, so that homeFolder() already leads to the shared
        // folder.
        qputenv("CW_JOURNEY_HOME", QFile::encodeName(shared.path()));
        writeDemoLibrary(homeFolder("Sounds"), smallDemoFolders());
        writeMorphageneCard(homeFolder("Card"));
    }
    EXPECT_EXIT(inOwnProcess([this] { firstRun(); }), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(inOwnProcess([this] { secondRun(); }), testing::ExitedWithCode(0), "");
    // Taken away again by the process that set it, so that later tests in it do not pick up this
    // home folder.
    if (isParent)
        qunsetenv("CW_JOURNEY_HOME");
}

// A run that ended mid-write (killed during a save, a copy, a conversion or a cache write) left
// its temporary files in the library, the caches and its own temporary folder; the next start
// removes them however new they are, and nothing of the user's named like them. In the shared
// temporary folder, where another data folder's instance may be working, only old ones go.
TEST_F(RestartJourneyTest, TemporaryFilesOfAnEndedRunAreGoneAfterTheNextStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static QTemporaryDir shared;
    const bool isParent = qEnvironmentVariableIsEmpty("CW_JOURNEY_HOME");
    if (isParent) {
        qputenv("CW_JOURNEY_HOME", QFile::encodeName(shared.path()));
        writeDemoLibrary(homeFolder("Sounds"), smallDemoFolders());
    }
    // This run makes the application know the Sounds library, so that the next start has its
    // folders to go through.
    EXPECT_EXIT(inOwnProcess([this] {
                    start();
                    addFirstFolder(home() + "/Sounds");
                    quitFromMenu();
                }),
                testing::ExitedWithCode(0), "");

    // A fixed value, because the child of the last run repeats the lines from here on and has to
    // arrive at the same paths as the parent.
    const QString uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const QString sounds = home() + "/Sounds";
    const QString caches = home() + "/appsupport/com.cratewright";
    const QString temporary = homeFolder("tmp");
    // The folder that the next run's lock covers.
    const QString own = [&] {
        // TMPDIR points to the test's folder only while the lock's folder is worked out. A null
        // value means that it was not set before, so it is removed again and not left behind.
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        // The lock lives until the lambda returns, so the folder is asked for while it is held,
        // and the run below can take the lock afterwards.
        const auto lock = SingleInstanceLock::acquire(home() + "/appsupport/Cratewright/instance.lock");
        const QString folder = SingleInstanceLock::temporaryFolder();
        if (previous.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous);
        return folder;
    }();
    // With an empty name the paths built from it below would begin at the root of the file system.
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The one leftover placed directly in the shared temporary folder. It is made two days old
    // below, while the others stay new.
    const QString old = temporary + "/audio_edit_" + uuid + ".wav";
    const QStringList leftovers{
        sounds + "/Drums/Kicks/.cratewright-tmp-0123abcd", // a save, copy, conversion or cue write
        sounds + "/.cratewright-new-" + uuid + ".wav",     // a new sample before it takes its name
        sounds + "/Loops/.cratewright-part-" + uuid + ".wav", // a split's second part likewise
        caches + "/AnalysisCache/.cratewright-tmp-1111aaaa",
        caches + "/WaveformCache/.cratewright-tmp-2222bbbb",
        home() + "/appsupport/Cratewright/presets/.cratewright-tmp-3333cccc",
        own + "/audio_edit_" + uuid + ".wav",
        own + "/split_second_" + uuid + ".wav",
        own + "/extracted_" + uuid + ".wav",
        own + "/.cratewright-tmp-4444dddd",
        old,
    };
    // Near misses that have to stay. The first differs from a leftover only in its capitals,
    // 0123ABCD against 0123abcd, others have "notes" where the UUID would be, and the split_second
    // file has a matching name but is new and lies in the shared folder.
    const QStringList users{
        sounds + "/Drums/Kicks/.cratewright-tmp-0123ABCD",
        sounds + "/.cratewright-new-notes.wav",
        sounds + "/Loops/audio_edit_" + uuid + ".wav",
        temporary + "/audio_edit_notes.txt",
        temporary + "/" + uuid + "/kick.wav", // another program's folder named by a UUID
        temporary + "/split_second_" + uuid + ".wav", // another instance's, at work
    };
    for (const QString& path : leftovers + users) {
        // Some of these folders may not exist yet, and opening a file does not create its folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("half written") > 0) << path.toStdString();
    }
    {
        // Done after the loop, since writing the file gives it a new modification time. ReadWrite
        // keeps the contents, and the file has to be open for its time to be set.
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }

    EXPECT_EXIT(inOwnProcess([this, temporary] {
                    // Set before the lock is taken, so that this run arrives at the same temporary
                    // folder as the one filled above.
                    qputenv("TMPDIR", QFile::encodeName(temporary));
                    // Kept in a variable so that the lock is held until the run is over, past
                    // stop().
                    const InstanceCheck instance = InstanceCheck::run(SingleInstanceLock::defaultLockFile(), {});
                    ASSERT_TRUE(instance.lock);
                    start();
                    waitUntilSettled();
                    EXPECT_TRUE(library("Sounds"));
                    stop();
                }),
                testing::ExitedWithCode(0), "");

    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : users)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // The cache's index and a real sample lie in folders that were cleaned, and show that the
    // cleaning took no more than the temporary files.
    EXPECT_TRUE(QFileInfo::exists(caches + "/AnalysisCache/index.json"));
    EXPECT_TRUE(QFileInfo::exists(sounds + "/Drums/Kicks/Kick 01.wav"));
    if (isParent)
        qunsetenv("CW_JOURNEY_HOME");
}

} // namespace
} // namespace restart_journey_test
