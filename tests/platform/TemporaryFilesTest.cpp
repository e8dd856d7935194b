/*
 * Checks which file names count as the program's own temporary files and which of those a sweep of
 * a folder removes. The sweep depends on the name, the kind of entry, its age, whether the
 * instance lock is held, and how the caller says the folder is shared. The second test sweeps one
 * folder repeatedly, and its stages build on each other: first without the lock, then with it, and
 * last after the files in work are let go.
 */
#include "platform/PendingFile.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TemporaryFiles.h"

#include "support/TestSandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace temporary_files_test {
namespace {

const QByteArray uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

void touch(const QString& path, bool dayOld = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    // Opening for reading and writing keeps an existing file, so one that is already being made
    // can be touched too. The flush comes before the date, which a later write would reset.
    ASSERT_TRUE(file.write("work") == 4 && file.flush());
    if (dayOld) {
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
}

} // namespace

TEST(TemporaryFiles, TheProgramsOwnNamesAreToldFromSimilarOnes)
{
    // The short form takes eight lower-case hex digits, not seven, and no extension. The long ones
    // need an upper-case UUID and at most one extension, so .tar.gz and a bare trailing dot fail.
    const struct {
        QByteArray name;
        bool ours;
    } cases[] = {
        {".cratewright-tmp-0123abcd", true},
        {"audio_edit_" + uuid + ".wav", true},
        {"audio_edit_" + uuid, true}, // a sample without an extension
        {"split_second_" + uuid + ".aif", true},
        {"extracted_" + uuid + ".wav", true},
        {".cratewright-new-" + uuid + ".wav", true},
        {".cratewright-part-" + uuid + ".flac", true},
        {".cratewright-tmp-0123ABCD", false},
        {".cratewright-tmp-0123abc", false},
        {".cratewright-tmp-0123abcd.wav", false},
        {"audio_edit_" + uuid.toLower() + ".wav", false},
        {"audio_edit_" + uuid + ".tar.gz", false},
        {"audio_edit_" + uuid + ".", false},
        {"audio_edit_" + uuid + "x.wav", false},
        {"audio_edit_notes.wav", false},
        {"my audio_edit_" + uuid + ".wav", false},
        {"fade_backup_" + uuid + "_kick.wav", false}, // a backup is kept for the user
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryFiles::isTemporaryName(c.name), c.ours) << c.name.constData();

    // Names the program makes itself have to pass its own test, or their leftovers would stay for
    // good.
    for (const char* prefix : {TemporaryFiles::kWorkingCopyPrefix, TemporaryFiles::kPartDraftPrefix}) {
        const QString reserved = TemporaryFiles::reserve("/folder", prefix, "wav");
        EXPECT_TRUE(TemporaryFiles::isTemporaryName(QFile::encodeName(QFileInfo(reserved).fileName())))
            << reserved.toStdString();
        TemporaryFiles::release(reserved);
    }
}

// Without the lock another process may still be writing: only a day-old leftover goes. With it,
// every leftover of this user goes at once, but never a file this process is making or keeping.
TEST(TemporaryFiles, LeftoversGoAtOnceWhileTheInstanceLockIsHeld)
{
    TestSandbox sandbox;
    const QString folder = sandbox.path("lib");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dayOld = folder + "/.cratewright-tmp-89abcdef";
    const QString fresh = folder + "/.cratewright-tmp-0123abcd";
    const QString workingCopy = folder + "/audio_edit_" + uuid + ".wav";
    touch(dayOld, true);
    touch(fresh);
    touch(workingCopy);
    PendingFile writing = PendingFile::create(folder + "/kick.wav");
    ASSERT_TRUE(writing.isOpen());
    // At two days old this file would go by its age alone; being in work has to save it.
    touch(writing.path(), true);
    const QString draft = TemporaryFiles::reserve(folder, TemporaryFiles::kNewSampleDraftPrefix, "wav");
    touch(draft);
    // These resemble the program's names but break the pattern, and they are made old so that only
    // the name can save them.
    const QStringList users{folder + "/.cratewright-tmp-0123ABCD", folder + "/audio_edit_notes.wav"};
    for (const QString& path : users)
        touch(path, true);
    // A folder and a link under matching names must outlast the sweeps, with the lock held or not.
    ASSERT_TRUE(QDir(folder).mkdir(".cratewright-tmp-fedcba98"));
    ASSERT_TRUE(QFile::link(fresh, folder + "/.cratewright-tmp-76543210"));
    // Another user's file in a shared folder may be another machine's write in progress.
    const QString othersFresh = folder + "/.cratewright-tmp-aaaabbbb";
    touch(othersFresh);
    // Giving a file away normally needs root rights; without them the check on this file is
    // skipped.
    const bool ownedByOther = ::chown(QFile::encodeName(othersFresh).constData(), 12345, 12345) == 0;

    using TemporaryFiles::Sharing;
    TemporaryFiles::removeLeftovers(folder, Sharing::coveredByLock);
    EXPECT_FALSE(QFileInfo::exists(dayOld));
    for (const QString& path : {fresh, workingCopy, writing.path(), draft})
        EXPECT_TRUE(QFileInfo::exists(path)) << "without the lock: " << path.toStdString();

    QString error;
    auto lock = SingleInstanceLock::acquire(SingleInstanceLock::defaultLockFile(), &error);
    ASSERT_TRUE(lock) << error.toStdString();
    // A folder the lock does not cover may hold another instance's work.
    TemporaryFiles::removeLeftovers(folder, Sharing::shared);
    // The lock is held now, yet neither file is old enough to go from a shared folder.
    for (const QString& path : {fresh, workingCopy})
        EXPECT_TRUE(QFileInfo::exists(path)) << "in a shared folder: " << path.toStdString();
    TemporaryFiles::removeLeftovers(folder, Sharing::coveredByLock);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(workingCopy));
    for (const QString& path : QStringList{writing.path(), draft} + users)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/.cratewright-tmp-fedcba98").isDir());
    // Its target, fresh, was just removed; isSymLink looks at the link itself and stays true.
    EXPECT_TRUE(QFileInfo(folder + "/.cratewright-tmp-76543210").isSymLink());
    if (ownedByOther) {
        EXPECT_TRUE(QFileInfo::exists(othersFresh));
    }

    // Once the work lets go of its files, what remains of them is a leftover too.
    TemporaryFiles::release(draft);
    // The path is noted before commit, so that a file can be put under the same name once the
    // write is over.
    const QString written = writing.path();
    ASSERT_FALSE(writing.commit());
    touch(written);
    TemporaryFiles::removeLeftovers(folder, Sharing::coveredByLock);
    EXPECT_FALSE(QFileInfo::exists(draft));
    EXPECT_FALSE(QFileInfo::exists(written));
}

} // namespace temporary_files_test
