/*
 * Exercises reading, rewriting and appending cue markers on real files in a temporary directory.
 * Some files are written by libsndfile, which also gives a second opinion on the stored markers
 * and audio; others are assembled byte by byte with WavBytes. A typical test stores a file, calls
 * writeCuePoints or appendCuePoints, which return an empty optional on success, and reads the
 * markers back with readCuePoints. Refusal tests look at the error kind and, in most cases, at
 * what is left on disk.
 */
#include "WavBytes.h"

#include "audio/cue/CuePointFile.h"
#include "support/LimitedSpace.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using WavBytes::point;

namespace {

// unique_ptr calls its deleter only for a non-null handle, so a failed sf_open does not lead to an
// sf_close.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it. The file is flushed and
// closed when f goes out of scope, so callers can read the path straight away.
void store(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

constexpr int frames = 1000;

// A 16-bit stereo sine written by libsndfile, optionally with its own cue chunk.
void writeSine(const QString& path, const SF_CUES* cues = nullptr)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndFile f(sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info));
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    if (cues) {
        // Cues have to be set before the first sample is written, since libsndfile stores them in
        // the header.
        ASSERT_EQ(sf_command(f.get(), SFC_SET_CUE, const_cast<SF_CUES*>(cues), sizeof(SF_CUES)), SF_TRUE);
    }
    std::vector<short> pcm(frames * 2);
    for (int i = 0; i < frames; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = short(12000 * std::sin(i * 0.1));
    ASSERT_EQ(sf_writef_short(f.get(), pcm.data(), frames), frames);
}

std::vector<short> audioOf(const QString& path)
{
    SF_INFO info{};
    SndFile f(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info));
    if (!f)
        return {};
    // Samples are interleaved, so the buffer needs frames times channels: 1000 stereo frames give
    // 2000 values.
    std::vector<short> pcm(size_t(info.frames * info.channels));
    sf_readf_short(f.get(), pcm.data(), info.frames);
    return pcm;
}

// gtest builds a new fixture for each test, so each one starts with an empty directory that is
// removed along with its files afterwards.
class CuePointFileTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir.filePath(name); }
    TestSandbox sandbox;
    QTemporaryDir dir;
};

} // namespace

TEST_F(CuePointFileTest, RoundTripAgreesWithLibsndfileAndKeepsAudio)
{
    const QString path = file("sine.wav");
    writeSine(path);
    const std::vector<short> audioBefore = audioOf(path);
    const QByteArray before = contents(path);
    // The points are out of offset order on purpose: readCuePoints sorts them, while the file
    // keeps the order given here. An id of 0 is stored as list position plus one, so the last
    // point gets id 4.
    const QList<CuePoint> written{point(7, 600, "loop start"), point(0, 100), point(2, 100, ""),
                                  point(0, 999, QString::fromUtf8("Grüß"))};
    ASSERT_EQ(writeCuePoints(written, path), std::nullopt);
    // Everything but the RIFF size is kept byte for byte; the markers follow it.
    const QByteArray after = contents(path);
    EXPECT_EQ(after.first(4), before.first(4));
    EXPECT_EQ(after.mid(8, before.size() - 8), before.mid(8));
    // The RIFF size counts what follows the first 8 bytes, which is why it is the one old field
    // that has to change.
    EXPECT_EQ(WavBytes::readU32(after, 4), quint32(after.size() - 8));

    const QList<CuePoint> read = readCuePoints(path, 8000.0, quint32(frames));
    ASSERT_EQ(read.size(), 4);
    const QList<std::tuple<quint32, quint32, std::optional<QString>>> expected{
        {2, 100, std::nullopt}, {2, 100, std::nullopt}, {7, 600, "loop start"}, {4, 999, QString::fromUtf8("Grüß")}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read[i].id, std::get<0>(expected[i])) << i;
        EXPECT_EQ(read[i].sampleOffset, std::get<1>(expected[i])) << i;
        EXPECT_EQ(read[i].label, std::get<2>(expected[i])) << i;
        EXPECT_DOUBLE_EQ(*read[i].timePosition, read[i].sampleOffset / 8000.0);
        EXPECT_DOUBLE_EQ(*read[i].normalizedPosition, read[i].sampleOffset / double(frames));
    }
    // The id 0 at index 1 became 2, which equals the next marker's id: both are stored as 2,
    // without labels, so they read back as written.

    SF_INFO info{};
    SndFile f(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info));
    ASSERT_TRUE(f);
    SF_CUES cues{};
    ASSERT_EQ(sf_command(f.get(), SFC_GET_CUE, &cues, sizeof(cues)), SF_TRUE);
    ASSERT_EQ(cues.cue_count, 4u);
    for (int i = 0; i < 4; ++i) {
        const SF_CUE_POINT& c = cues.cue_points[i];
        // libsndfile reports the records in stored order, so the ids here are 7, 2, 2, 4, not the
        // sorted 2, 2, 7, 4 that readCuePoints returned above.
        EXPECT_EQ(quint32(c.indx), i == 0 ? 7u : i == 3 ? 4u : 2u);
        EXPECT_EQ(c.sample_offset, written[i].sampleOffset);
        EXPECT_EQ(c.position, written[i].sampleOffset);
        EXPECT_EQ(QString::fromUtf8(c.name), written[i].label.value_or(QString())) << i;
    }
    EXPECT_EQ(audioOf(path), audioBefore);
    EXPECT_EQ(info.frames, frames);
}

TEST_F(CuePointFileTest, ReadsCuesWrittenByLibsndfile)
{
    SF_CUES cues{};
    cues.cue_count = 3;
    // Ids 1, 2, 3 get offsets 500, 20, 250, so sorting by offset must give ids 2, 3, 1.
    const quint32 offsets[] = {500, 20, 250};
    for (int i = 0; i < 3; ++i) {
        cues.cue_points[i].indx = i + 1;
        cues.cue_points[i].position = offsets[i];
        cues.cue_points[i].fcc_chunk = 0x61746164; // "data"
        cues.cue_points[i].sample_offset = offsets[i];
        std::snprintf(cues.cue_points[i].name, sizeof cues.cue_points[i].name, "cue %d", i + 1);
    }
    const QString path = file("by-libsndfile.wav");
    writeSine(path, &cues);
    const QList<CuePoint> read = readCuePoints(path, 8000.0, quint32(frames));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].id, 2u);
    EXPECT_EQ(read[0].sampleOffset, 20u);
    EXPECT_EQ(read[1].sampleOffset, 250u);
    EXPECT_EQ(read[2].sampleOffset, 500u);
    EXPECT_EQ(read[2].id, 1u);

    // Rewriting a file that already has markers replaces them.
    ASSERT_EQ(writeCuePoints({point(1, 10, "only")}, path), std::nullopt);
    const QList<CuePoint> again = readCuePoints(path, std::nullopt, std::nullopt);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].label, "only");
    // An empty list is a valid request that removes the markers, not an error.
    ASSERT_EQ(writeCuePoints({}, path), std::nullopt);
    EXPECT_TRUE(readCuePoints(path, std::nullopt, std::nullopt).isEmpty());
}

TEST_F(CuePointFileTest, RefusalsLeaveTheFileUntouched)
{
    using namespace WavBytes;
    const QByteArray good = riff(fmt16Mono44k() + data(8));
    // The first three inputs are rejected for their structure. The last one is a valid file whose
    // points share id 3 but carry different labels; labels are joined to markers by id, so the two
    // could not be told apart on reading.
    const struct {
        const char* why;
        QByteArray bytes;
        QList<CuePoint> points;
        CuePointError::Kind kind;
    } cases[] = {
        {"11 bytes", good.first(11), {point(1, 1)}, CuePointError::Kind::invalidWavFile},
        {"AIFF", "FORM" + good.mid(4, 4) + "AIFF" + good.mid(12), {point(1, 1)}, CuePointError::Kind::invalidWavFile},
        {"stray bytes", good + "xy", {point(1, 1)}, CuePointError::Kind::invalidWavFile},
        {"labels the format cannot hold", good, {point(3, 1, "a"), point(3, 2, "b")}, CuePointError::Kind::verificationFailed},
    };
    for (const auto& c : cases) {
        const QString path = file("refused.wav");
        store(path, c.bytes);
        const auto error = writeCuePoints(c.points, path);
        ASSERT_TRUE(error) << c.why;
        EXPECT_EQ(error->kind(), c.kind) << c.why;
        EXPECT_EQ(contents(path), c.bytes) << c.why;
    }
    EXPECT_EQ(dir.path() + "/refused.wav", QDir(dir.path()).entryInfoList(QDir::Files).value(0).filePath())
        << "no temporary file left behind";

    // Even with no points to write, the file must be readable, so a missing one gives readFailed
    // with a text for the user. Reading has no error channel and returns an empty list.
    const auto missing = writeCuePoints({}, file("missing.wav"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), CuePointError::Kind::readFailed);
    EXPECT_FALSE(missing->description().isEmpty());
    EXPECT_TRUE(readCuePoints(file("missing.wav"), 1.0, 1).isEmpty());
}

// writeCuePoints serves as the reference: for the same input, appendCuePoints must return the same
// error or success and leave the same bytes. This also covers files that already hold markers and
// files that both must refuse.
TEST_F(CuePointFileTest, AppendingToANewFileGivesTheRewritesBytes)
{
    using namespace WavBytes;
    const QByteArray head = fmt16Mono44k();
    // Seven payload bytes need a pad byte, so this chunk takes 16 bytes. Chopping the last one
    // leaves a file that ends right after the audio, where the pad has to be supplied before a
    // chunk can follow.
    const QByteArray oddData = chunk("data", QByteArray(7, 'd'));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"audio last", riff(head + data(8))},
        {"odd audio with its pad byte", riff(head + oddData)},
        {"odd audio without its pad byte", riff(head + oddData.chopped(1))},
        {"another list after the audio", riff(head + data(8) + list("INFO", chunk("INAM", "x")))},
        {"markers already there", riff(head + cue({{9, 1}}) + data(8) + list("adtl", labl(9, "old")))},
        {"stray bytes", riff(head + data(8)) + "xy"},
        {"AIFF", "FORM" + riff(head).mid(4, 4) + "AIFF" + head},
    };
    // The point with id 0 sits at index 1 and becomes 2, which clashes with neither 1 nor 5, so
    // the labels remain unambiguous.
    const QList<CuePoint> points = {point(1, 2, "a"), point(0, 3), point(5, 3, "bb")};
    for (const auto& c : cases) {
        store(file("rewritten.wav"), c.bytes);
        store(file("appended.wav"), c.bytes);
        const auto rewriteError = writeCuePoints(points, file("rewritten.wav"));
        const auto appendError = appendCuePoints(points, file("appended.wav"));
        EXPECT_EQ(appendError, rewriteError) << c.what;
        EXPECT_EQ(contents(file("appended.wav")), contents(file("rewritten.wav"))) << c.what;
    }
}

TEST_F(CuePointFileTest, FilesOverFourGibibytesAreRefusedUnread)
{
    const QString path = file("huge.wav");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with a real marker, so an empty read result below means that the file
        // was refused, not that there was nothing to find.
        const QByteArray head = WavBytes::riff(WavBytes::cue({{1, 1}}));
        f.write(head);
        // Sparse: no disk space is used for the hole.
        if (!f.resize(qint64(0xFFFFFFFFu) + 9))
            GTEST_SKIP() << "file system refuses a sparse 4 GiB file";
    }
    EXPECT_TRUE(readCuePoints(path, 44100.0, 1).isEmpty());
    const auto error = writeCuePoints({point(1, 1)}, path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CuePointError::Kind::fileTooLarge);
    // The RIFF size for this length would be 0xFFFFFFFF + 9 - 8 = 0x100000000, one more than 32
    // bits can hold. Only the length is compared, as loading the contents would take 4 GiB of
    // memory.
    EXPECT_EQ(QFileInfo(path).size(), qint64(0xFFFFFFFFu) + 9);
}

TEST_F(CuePointFileTest, RewriteKeepsPermissionsAndFollowsSymlinks)
{
    const QString target = file("target.wav");
    writeSine(target);
    // A newly created file normally has no execute bit, so setting it here reveals a rewrite that
    // swaps in a new file with default permissions.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner));
    const auto permissions = QFile::permissions(target);
    const QString link = file("link.wav");
    ASSERT_TRUE(QFile::link(target, link));

    // Writing goes through the link: the link itself must survive and the marker must end up in
    // the target, which is read directly below.
    ASSERT_EQ(writeCuePoints({point(1, 5)}, link), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::permissions(target), permissions);
    EXPECT_EQ(readCuePoints(target, std::nullopt, std::nullopt).size(), 1);
}

TEST_F(CuePointFileTest, AFullDiskIsReportedInTheSystemsWordsAndTheFileStays)
{
    // A small file that just fits: its rewrite does not (a tmpfs that is full, or a file-size
    // limit that the new image crosses). Small, so the failure shows only when the written
    // bytes are flushed.
    constexpr qint64 space = 2000;
    // RIFF header, fmt chunk and data header take 12 + 24 + 8 = 44 bytes, and 1946 bytes of audio
    // bring the file to 1990. The marker adds a 36-byte cue chunk and a 30-byte label list, so the
    // new image needs 2056 bytes and exceeds the 2000 available.
    const QByteArray original = WavBytes::riff(WavBytes::fmt16Mono44k() + WavBytes::data(int(space) - 54));
    ASSERT_EQ(original.size(), space - 10);
    const QString card = dir.path() + "/card";
    LimitedSpace limited(card, space);
    if (!limited.active())
        GTEST_SKIP() << limited.reason().toStdString();
    const QString path = card + "/take.wav";
    store(path, original);

    const auto error = writeCuePoints({point(1, 100, "slice")}, path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CuePointError::Kind::writeFailed);
    // A full tmpfs fails with ENOSPC and a file-size limit with EFBIG, so the expected text
    // depends on which of the two LimitedSpace set up.
    EXPECT_EQ(error->description(), QString::fromLocal8Bit(std::strerror(limited.mounted() ? ENOSPC : EFBIG)));
    EXPECT_EQ(contents(path), original);
    // Hidden files are listed as well, so that a leftover temporary file with a leading dot is
    // noticed.
    EXPECT_EQ(QDir(card).entryList(QDir::Files | QDir::Hidden), QStringList{"take.wav"}) << "no partial file";
}

TEST_F(CuePointFileTest, PipesAndDevicesAreRefusedWithoutWaitingOrReading)
{
    const QString fifo = file("pipe.wav");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // device linked below is the opposite case: it opens at once but its data has no end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = file("zero.wav");
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    // The threadsafe style starts the test program anew for the child instead of just forking, so
    // threads already running in the parent cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const QString& path : {fifo, device}) {
        // In a child process with an alarm and, where the sanitizers allow it, a memory limit:
        // a blocking open or an endless read ends the child, not the test run.
        const auto openAndRead = [&] {
            ::alarm(20);
#ifndef __SANITIZE_ADDRESS__
            // This caps the address space at 2 GiB. AddressSanitizer reserves far more than that
            // for its shadow memory, so the limit is left out of such builds.
            const rlimit memory{rlim_t(1) << 31, rlim_t(1) << 31};
            ::setrlimit(RLIMIT_AS, &memory);
#endif
            const bool readNothing = readCuePoints(path, 44100.0, 100).isEmpty();
            const auto error = writeCuePoints({point(1, 1)}, path);
            const bool refused = error && error->kind() == CuePointError::Kind::readFailed
                                 && error->description() == "Not a regular file";
            // The exit code is how the child reports to the parent; a child ended by the alarm's
            // signal does not count as exited with 0 either. _Exit skips destructors and exit
            // handlers.
            std::_Exit(readNothing && refused ? 0 : 1);
        };
        EXPECT_EXIT(openAndRead(), testing::ExitedWithCode(0), "") << path.toStdString();
    }
    // The refused write must not have replaced the link with a regular file.
    EXPECT_TRUE(QFileInfo(device).isSymLink());
}
