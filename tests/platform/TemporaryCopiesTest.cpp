/*
 * Checks that working copies in the temporary folder each get a folder of their own and vanish
 * with the owner they were added to. The fixture points TMPDIR at a sandbox folder, so each test
 * can count what is left there. One test follows files from creation to the owner's end; the other
 * makes creation fail, by bad names or lack of space, and expects no remains.
 */
#include "platform/TemporaryCopies.h"

#include "support/LimitedSpace.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Points the temporary folder into the sandbox, so that what the copies leave there can be
// counted without other processes' files.
class TemporaryCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(temporary));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        // If Qt did not follow TMPDIR, the counts would look into a folder the copies never enter,
        // so the test stops here.
        ASSERT_EQ(QDir::tempPath(), temporary);
    }
    void TearDown() override { qputenv("TMPDIR", previous_); }

    QStringList leftInTemporary() const
    {
        return QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        // The marker keeps an unreadable file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TestSandbox sandbox;
    // This has to be declared after sandbox, because members are initialised in order and its
    // value comes from sandbox.
    const QString temporary = sandbox.path("tmp");

private:
    QByteArray previous_;
};

TEST_F(TemporaryCopiesTest, CopiesGoIntoFoldersOfTheirOwnAndLeaveWithTheirOwner)
{
    const QString delivered = sandbox.path("delivered/kick.wav");
    QDir().mkpath(QFileInfo(delivered).path());
    QFile source(delivered);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("RIFF-bytes");
    source.close();

    QStringList copies;
    {
        TemporaryCopies owner;
        for (int i = 0; i < 2; ++i) {
            const std::optional<QString> copy = TemporaryCopies::copyIn(delivered);
            ASSERT_TRUE(copy);
            // copyIn is static and knows no owner, so the file falls under the owner's care only
            // when its path is added.
            owner.add(*copy);
            copies << *copy;
        }
        const std::variant<QString, FileError> written = TemporaryCopies::writeIn("kick.wav", "audio data");
        ASSERT_TRUE(std::holds_alternative<QString>(written));
        owner.add(std::get<QString>(written));
        copies << std::get<QString>(written);

        EXPECT_EQ(QStringList({contentOf(copies[0]), contentOf(copies[1]), contentOf(copies[2])}),
                  QStringList({"RIFF-bytes", "RIFF-bytes", "audio data"}));
        for (const QString& copy : copies) {
            const QFileInfo info(copy);
            EXPECT_EQ(info.fileName(), "kick.wav");
            // 36 is the length of a UUID without braces: 32 hex digits and 4 hyphens.
            EXPECT_EQ(info.dir().dirName().size(), 36);
            EXPECT_EQ(info.dir().dirName(), info.dir().dirName().toUpper());
            EXPECT_EQ(QDir::cleanPath(info.dir().absolutePath() + "/.."), temporary);
        }
        EXPECT_EQ(leftInTemporary().size(), 3) << "one folder each, though the names are the same";
    }
    EXPECT_TRUE(leftInTemporary().isEmpty()) << leftInTemporary().join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(delivered)) << "the original is not the owner's";
}

TEST_F(TemporaryCopiesTest, AFailedCopyOrWriteLeavesNothingBehind)
{
    EXPECT_FALSE(TemporaryCopies::copyIn(sandbox.path("missing.wav")));
    // The last part of this path is .., which cannot name a file.
    EXPECT_FALSE(TemporaryCopies::copyIn(sandbox.path("folder") + "/..")) << "no name to give the copy";
    const std::variant<QString, FileError> unsafe = TemporaryCopies::writeIn("../kick.wav", "audio data");
    ASSERT_TRUE(std::holds_alternative<FileError>(unsafe));
    EXPECT_EQ(std::get<FileError>(unsafe).code(), EINVAL);
    EXPECT_TRUE(leftInTemporary().isEmpty());

    const QString large = sandbox.path("large.wav");
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(512 * 1024, 'x'));
    file.close();
    // The limit is put on the temporary folder, while the source lies outside it; 512 KiB cannot
    // fit into 256 KiB, so both calls below have to fail.
    LimitedSpace space(temporary, 256 * 1024);
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    EXPECT_FALSE(TemporaryCopies::copyIn(large));
    EXPECT_TRUE(std::holds_alternative<FileError>(TemporaryCopies::writeIn("large.wav", QByteArray(512 * 1024, 'x'))));
    EXPECT_TRUE(leftInTemporary().isEmpty()) << leftInTemporary().join(", ").toStdString();
}

} // namespace
