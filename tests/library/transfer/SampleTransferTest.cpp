#include "library/transfer/SampleTransfer.h"

#include "platform/BackgroundPool.h"
#include "support/PoolGate.h"
#include "support/QStringPrinting.h"
#include "support/TestSandbox.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <random>

namespace sample_transfer_test {
namespace {

const QByteArray folderMark = "<folder>";

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry below a folder, hidden ones included: a file with its bytes, a folder marked.
QMap<QString, QByteArray> onDisk(const QString& folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        QFile file(entry.filePath());
        found[entry.fileName()] = entry.isDir() ? folderMark : (file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return found;
}

// Long contents by their digest, so that a failure prints readably.
QMap<QString, QByteArray> readable(QMap<QString, QByteArray> entries)
{
    for (QByteArray& bytes : entries)
        if (bytes.size() > 64)
            bytes = QByteArray::number(bytes.size()) + " bytes, " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return entries;
}

QString kindName(TransferOutcome::Kind kind)
{
    switch (kind) {
    case TransferOutcome::Kind::written: return "written";
    case TransferOutcome::Kind::alreadyThere: return "already there";
    case TransferOutcome::Kind::folderInTheWay: return "folder in the way";
    case TransferOutcome::Kind::refused: return "refused";
    case TransferOutcome::Kind::failed: return "failed";
    }
    return {};
}

// Copies each file under its own name into one folder, recording every call in its order.
class RecordingSteps : public TransferSteps {
public:
    RecordingSteps(QString folder, int group) : folder_(std::move(folder)), group_(group) {}

    bool begin(int index, int, const SamplePtr&) override
    {
        calls << QStringLiteral("begin %1").arg(index);
        return true;
    }
    TransferMethod method(const Sample&) override { return TransferMethod::copy; }
    QString destination(int, const Sample& sample, TransferMethod) override
    {
        return folder_ + QLatin1Char('/') + QFileInfo(sample.url()).fileName();
    }
    void finish(const SamplePtr& sample, const TransferOutcome& outcome) override
    {
        QString line = QDir(folder_).relativeFilePath(outcome.destination) + QLatin1Char(' ') + kindName(outcome.kind);
        if (outcome.failure)
            if (const auto* error = std::get_if<FileError>(&*outcome.failure))
                line += QLatin1Char(' ') + error->text();
        calls << QStringLiteral("finish ") + QFileInfo(sample->url()).fileName();
        finished << line;
    }
    int groupSize() const override { return group_; }

    QStringList calls;
    QStringList finished;

private:
    QString folder_;
    int group_;
};

} // namespace

// Random drops: files copied, names already taken by a file or a folder, sources gone, the
// same name twice, with and without overwriting, in groups of several sizes. Each file's
// outcome, their order and the folder afterwards equal what copying them one by one gives.
TEST(SampleTransferTest, EveryFileIsFinishedInOrderAsCopyingThemOneByOneWould)
{
    TestSandbox sandbox;
    std::mt19937 random(56);
    const auto converter = std::make_shared<AudioConverter>();
    QObject owner;
    int round = 0;
    for (const int group : {1, 2, 7, 256, 256, 3}) {
        // In one round a large file takes longer than a group may run: the files planned after
        // it wait for the next group.
        const bool withLargeFile = round++ == 3;
        const QString sources = sandbox.path(QStringLiteral("from%1-%2").arg(group).arg(random()));
        const QString target = sandbox.path(QStringLiteral("to%1-%2").arg(group).arg(random()));
        TransferSettings settings;
        settings.overwriteExisting = random() % 2;

        // What the folder holds, kept in step with what copying in turn would do.
        QMap<QString, QByteArray> expected;
        QStringList expectedOutcomes;
        QList<SamplePtr> samples;
        QMap<QString, QByteArray> sourcesBefore;
        const int count = 200 + int(random() % 300);
        for (int i = 0; i < count; ++i) {
            const bool large = withLargeFile && i == 40;
            const int roll = large ? 50 : int(random() % 100);
            // Now and then a name used before, from another folder.
            const QString name = roll < 10 && i > 0 ? QStringLiteral("s%1.raw").arg(random() % i)
                                                    : QStringLiteral("s%1.raw").arg(i);
            const QString source = sources + QStringLiteral("/%1/").arg(i) + name;
            const QByteArray bytes =
                QByteArray::number(i) + QByteArray(large ? 64 << 20 : int(random() % 3000), char('a' + i % 26));
            const bool missing = roll >= 10 && roll < 15;
            if (!missing) {
                put(source, bytes);
                sourcesBefore[source] = bytes;
            }
            if (roll >= 15 && roll < 22 && !expected.contains(name)) {
                put(target + QLatin1Char('/') + name, "theirs");
                expected[name] = "theirs";
            } else if (roll >= 22 && roll < 27 && !expected.contains(name)) {
                QDir().mkpath(target + QLatin1Char('/') + name);
                expected[name] = folderMark;
            }
            samples << Sample::create(source);
        }
        QDir().mkpath(target);
        for (const SamplePtr& sample : std::as_const(samples)) {
            const QString name = QFileInfo(sample->url()).fileName();
            QString outcome;
            if (expected.contains(name) && !settings.overwriteExisting)
                outcome = "already there";
            else if (expected.value(name) == folderMark)
                outcome = "folder in the way";
            else if (!sourcesBefore.contains(sample->url()))
                outcome = "failed No such file or directory";
            else {
                outcome = "written";
                expected[name] = sourcesBefore[sample->url()];
            }
            expectedOutcomes << name + QLatin1Char(' ') + outcome;
        }

        RecordingSteps steps(target, group);
        const bool complete = QCoro::waitFor(
            SampleTransfer::run(samples, settings, converter, steps, QPointer<QObject>(&owner)));
        SCOPED_TRACE(::testing::Message() << "group " << group << ", overwrite " << settings.overwriteExisting);
        EXPECT_TRUE(complete);
        EXPECT_EQ(steps.finished, expectedOutcomes);
        EXPECT_EQ(readable(onDisk(target)), readable(expected)) << "nothing else written, no file left half-made";
        for (auto source = sourcesBefore.cbegin(); source != sourcesBefore.cend(); ++source) {
            QFile file(source.key());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            ASSERT_TRUE(file.readAll() == source.value()) << "source changed: " << source.key().toStdString();
        }
        // Each file is begun before it is finished; one at a time, each is finished before the
        // next begins, as a progress shown per file needs.
        ASSERT_EQ(steps.calls.size(), 2 * count);
        QList<qsizetype> begun, finishedAt;
        for (qsizetype at = 0; at < steps.calls.size(); ++at)
            (steps.calls[at].startsWith(QStringLiteral("begin")) ? begun : finishedAt) << at;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(steps.calls[begun[i]], QStringLiteral("begin %1").arg(i));
            EXPECT_LT(begun[i], finishedAt[i]) << i;
            if (group == 1) {
                EXPECT_EQ(finishedAt[i], begun[i] + 1) << i;
            }
        }
    }
}

// The window's owner of a transfer going away (the manager, at quit) ends it after the file
// being written: nothing later is started, whether files are copied singly or in groups.
TEST(SampleTransferTest, AnOwnerThatGoesStopsTheCopiesAfterTheFileBeingWritten)
{
    TestSandbox sandbox;
    const auto converter = std::make_shared<AudioConverter>();
    for (const int group : {1, 4}) {
        const QString target = sandbox.path(QStringLiteral("to%1").arg(group));
        QDir().mkpath(target);
        QList<SamplePtr> samples;
        QStringList names;
        for (int i = 0; i < 12; ++i) {
            names << QStringLiteral("s%1.raw").arg(i);
            put(sandbox.path(QStringLiteral("from%1").arg(group)) + QLatin1Char('/') + names.last(), "x");
            samples << Sample::create(sandbox.path(QStringLiteral("from%1").arg(group)) + QLatin1Char('/') + names.last());
        }
        RecordingSteps steps(target, group);
        auto* owner = new QObject;
        std::optional<QCoro::Task<bool>> running;
        qsizetype heard = 0;
        {
            PoolGate gate(BackgroundPools::fileWork());
            running = SampleTransfer::run(samples, {}, converter, steps, QPointer<QObject>(owner));
            gate.passOne();
            while (steps.finished.isEmpty())
                QCoreApplication::processEvents();
            heard = steps.finished.size();
            EXPECT_EQ(onDisk(target).size(), heard) << "group " << group;
            delete owner; // while the next copy waits for the pool
        }
        SCOPED_TRACE(::testing::Message() << "group " << group);
        EXPECT_FALSE(QCoro::waitFor(std::move(*running)));
        ASSERT_EQ(steps.finished.size(), heard + 1);
        QStringList copied = names.mid(0, heard + 1);
        copied.sort();
        EXPECT_EQ(onDisk(target).keys(), copied);
        for (const QString& line : std::as_const(steps.finished))
            EXPECT_TRUE(line.endsWith(" written")) << line.toStdString();
    }
}

} // namespace sample_transfer_test
