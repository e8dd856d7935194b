/*
 * Damages a stored metadata value or its settings file in many ways, starts the store again on the
 * result and checks what is left. Each case fills a store with known records, applies its damage
 * and gets back a description of what must survive and what the kept copy must hold. A further
 * change then makes the store write, after which the copy, the file and the user's messages are
 * checked. A second restart shows that the survivors were stored again and that nothing is copied
 * or reported twice.
 */
#include "model/metadata/MetadataStore.h"

#include "platform/Preferences.h"
#include "platform/UserDefaults.h"
#include "platform/UserMessages.h"
#include "support/AudioFixtures.h"
#include "support/FileContents.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace damaged_metadata_store_test {
namespace {

// The count must give more than 16 KiB of text, which the test asserts, and stay below 1000 so
// that the three-digit names sort in number order.
constexpr int kRecords = 300;

// Pads to three digits, so 7 gives "/Lib/s007.wav" and record i + 1 directly follows record i in
// the stored text.
QString pathOf(int i) { return QStringLiteral("/Lib/s%1.wav").arg(i, 3, 10, QLatin1Char('0')); }

// Depends on i alone, so a record read back can be compared with a freshly made one. Multiples of
// 3 have no rating; record 7 gets tag "t2" and rating 1.
SampleMetadata recordOf(int i)
{
    SampleMetadata record;
    record.tags = {QStringLiteral("t%1").arg(i % 5)};
    if (i % 3)
        record.rating = i % 6;
    record.notes = QStringLiteral("note %1, \"quoted\"").arg(i);
    record.modifiedDate = QDateTime::fromMSecsSinceEpoch(1700000000000 + i * 1000, Qt::UTC);
    return record;
}

// The span of record i's member in the stored text, from its name to its closing brace.
std::pair<qsizetype, qsizetype> spanOf(const QByteArray& text, int i)
{
    // The end is exclusive. For all but the last record it is the comma before the next name; for
    // the last one it is the closing brace of the whole object. This relies on compact text in
    // path order.
    const qsizetype start = text.indexOf("\"" + pathOf(i).toUtf8() + "\":");
    const qsizetype end = i + 1 < kRecords ? text.indexOf("\"" + pathOf(i + 1).toUtf8() + "\":") - 1 : text.size() - 1;
    return {start, end};
}

qsizetype middleOf(const QByteArray& text, int i)
{
    const auto [start, end] = spanOf(text, i);
    return (start + end) / 2;
}

// The damage done to the user's store before the program starts again.
struct Damage {
    // Records still readable; none: a prefix of them, as far as a cut left them.
    std::optional<std::vector<bool>> readable;
    // The stored value as damaged (kept in the copy), or the whole file as damaged.
    std::optional<QByteArray> value;
    // Compared with the copy when the file itself was damaged, and with the untouched settings
    // file when writing is blocked.
    std::optional<QByteArray> file;
    // Writes fail while it is held; the file must stay as it was.
    std::shared_ptr<void> blocker;
};

// The range is half open: (150, 300) loses the second half, and (0, 0) loses nothing.
std::vector<bool> readableExcept(int from, int to)
{
    std::vector<bool> readable(kRecords, true);
    for (int i = from; i < to; ++i)
        readable[size_t(i)] = false;
    return readable;
}

// Stores damaged text as the value, written to the file.
Damage storedValue(const QByteArray& damaged, std::vector<bool> readable)
{
    UserDefaults::standard().setData(Preferences::sampleMetadataCache, damaged);
    UserDefaults::standard().sync();
    return {std::move(readable), damaged, std::nullopt, nullptr};
}

// Edits the store's line in the settings file, as a hand or another program might.
Damage storedLine(const QString& settings, const std::function<QByteArray(QByteArray value)>& edit,
                  std::vector<bool> readable)
{
    QByteArray file = fileContents(settings);
    // Looks for "value=" only after the section's header, as other sections may have one too; 6 is
    // the length of "value=".
    const qsizetype start = file.indexOf("value=", file.indexOf("[SampleMetadataCache]")) + 6;
    const qsizetype end = file.indexOf('\n', start);
    file.replace(start, end - start, edit(file.mid(start, end - start)));
    // Written straight to the file, past UserDefaults, so the edit is first seen at the restart.
    EXPECT_TRUE(AudioFixtures::writeBytes(settings, file));
    return Damage{std::move(readable), std::nullopt, file, nullptr};
}

} // namespace

// Runs each kind of damage through the same sequence of fill, damage, restart, change and second
// restart. The order matters: the copy is looked for only after a change has been written, and the
// messages are taken only at the end so that both starts are covered.
TEST(DamagedMetadataStore, WhatIsDamagedIsKeptTheReadableRecordsSurviveAndTheUserIsToldOnce)
{
    using Apply = std::function<Damage(const QByteArray& text, const QString& settings)>;
    const struct {
        const char* name;
        Apply apply;
    } cases[] = {
        {"cut",
         [](const QByteArray& text, const QString&) {
             // The cut falls inside record 150, so records 0 to 149 are whole and the rest are
             // lost.
             return storedValue(text.left(middleOf(text, 150)), readableExcept(150, kRecords));
         }},
        {"garbage",
         [](const QByteArray& text, const QString&) {
             QByteArray damaged = text;
             // Overwrites from the middle of record 100 to the middle of record 110 without
             // changing the length. Both end records are hit, so 11 are lost, and those from 111
             // on must still be found. The byte 0xfe does not occur in valid UTF-8.
             const qsizetype from = middleOf(text, 100);
             damaged.replace(from, middleOf(text, 110) - from, QByteArray(middleOf(text, 110) - from, '\xfe'));
             return storedValue(damaged, readableExcept(100, 111));
         }},
        {"empty", [](const QByteArray&, const QString&) { return storedValue("", readableExcept(0, kRecords)); }},
        {"wrong JSON type",
         [](const QByteArray&, const QString&) { return storedValue("[1,2,3]", readableExcept(0, kRecords)); }},
        {"a record of another form",
         [](const QByteArray& text, const QString&) {
             QByteArray damaged = text;
             const auto [start, end] = spanOf(text, 7);
             // Skips the name, its two quotes and the colon: 13 + 3 = 16 bytes for record 7. The
             // text stays valid JSON, so only this record is lost.
             const qsizetype value = start + pathOf(7).size() + 3;
             damaged.replace(value, end - value, "\"not a record\"");
             return storedValue(damaged, readableExcept(7, 8));
         }},
        {"settings file cut",
         [](const QByteArray&, const QString& settings) {
             // Inside the store's compressed line, the file's largest.
             const QByteArray file = fileContents(settings);
             const qsizetype line = file.indexOf("[SampleMetadataCache]");
             const QByteArray damaged = file.left(line + (file.size() - line) / 2);
             EXPECT_TRUE(AudioFixtures::writeBytes(settings, damaged));
             // How many records a cut through compressed data leaves is not known beforehand, so
             // no list is given and only a prefix is required.
             return Damage{std::nullopt, std::nullopt, damaged, nullptr};
         }},
        {"a changed type letter",
         [](const QByteArray&, const QString& settings) {
             return storedLine(settings, [](QByteArray value) { return value.replace(0, 1, "e"); },
                               readableExcept(0, 0));
         }},
        {"plain text",
         [](const QByteArray&, const QString& settings) {
             return storedLine(settings, [](const QByteArray&) { return "tags and notes"; },
                               readableExcept(0, kRecords));
         }},
        {"a value without its wrapper",
         [](const QByteArray&, const QString& settings) {
             return storedLine(settings,
                               [](QByteArray value) {
                                   // Takes away the closing bracket as well as the opening
                                   // "@ByteArray(", leaving the bare contents, from which all
                                   // records must still be read.
                                   value.remove(value.lastIndexOf(')'), 1);
                                   return value.replace("@ByteArray(", "");
                               },
                               readableExcept(0, 0));
         }},
        {"a list of strings",
         [](const QByteArray&, const QString& settings) {
             // An unquoted comma makes the value a list instead of one text. The paths in it are
             // not records, so none survive.
             return storedLine(settings, [](const QByteArray&) { return pathOf(0).toUtf8() + ", " + pathOf(1).toUtf8(); },
                               readableExcept(0, kRecords));
         }},
        {"read-only file",
         [](const QByteArray&, const QString& settings) {
             // Nothing is damaged here. The blocker stops writes until it is released, and the
             // contents are noted now so that the file can be shown unchanged later.
             return Damage{readableExcept(0, 0), std::nullopt, fileContents(settings),
                           std::make_shared<ReadOnlyFolder>(settings)};
         }},
        {"read-only folder",
         [](const QByteArray&, const QString& settings) {
             return Damage{readableExcept(0, 0), std::nullopt, fileContents(settings),
                           std::make_shared<ReadOnlyFolder>(QFileInfo(settings).absolutePath())};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSandbox sandbox;
        // A process start on the same settings file.
        const auto restart = [&] { UserDefaults::setStoragePath(sandbox.settingsFile()); };
        // Drops messages left by an earlier case, so the count at the end belongs to this one.
        UserMessages::shared().take();
        // An unrelated setting, which must outlive damage to the store's own value.
        UserDefaults::standard().setString("other", "kept");
        {
            MetadataStore store;
            for (int i = 0; i < kRecords; ++i)
                store.updateMetadata(recordOf(i), pathOf(i));
        }
        UserDefaults::standard().sync();
        const QByteArray text = UserDefaults::standard().data(Preferences::sampleMetadataCache).value_or("");
        ASSERT_GT(text.size(), 16 * 1024) << "large enough to be stored compressed";
        Damage damage = c.apply(text, sandbox.settingsFile());
        // Noted now because the blocker is released further down, while the later checks still
        // depend on it.
        const bool blocked = damage.blocker != nullptr;

        restart();
        auto store = std::make_unique<MetadataStore>();
        // Reports which records are present and also fails if a present one differs from its
        // original, so a half-read record does not pass as a survivor.
        const auto survived = [&](const MetadataStore& s) {
            std::vector<bool> found;
            for (int i = 0; i < kRecords; ++i) {
                const std::optional<SampleMetadata> record = s.metadata(pathOf(i));
                EXPECT_TRUE(!record || *record == recordOf(i)) << "record " << i << " as it was";
                found.push_back(record.has_value());
            }
            return found;
        };
        std::vector<bool> found = survived(*store);
        if (damage.readable) {
            EXPECT_EQ(found, *damage.readable);
        } else {
            // The survivors must be an unbroken run from record 0: at least one found, at least
            // one lost, and none found after the first loss.
            const auto firstLost = std::find(found.begin(), found.end(), false);
            EXPECT_GT(firstLost - found.begin(), 0) << "records before the cut survive";
            EXPECT_TRUE(std::all_of(firstLost, found.end(), [](bool f) { return !f; })) << "and only those";
            EXPECT_NE(firstLost, found.end());
        }
        EXPECT_EQ(UserDefaults::standard().string("other"), QString("kept"));

        // The next tag the user adds.
        SampleMetadata added;
        added.addTag("new");
        store->updateMetadata(added, "/Lib/new.wav");
        UserDefaults::standard().sync();
        const QStringList copies = damagedCopies(sandbox.settingsFile());
        if (blocked) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_EQ(fileContents(sandbox.settingsFile()), *damage.file) << "the file as it was";
            EXPECT_TRUE(store->metadata("/Lib/new.wav")) << "the tag stays in memory";
            // Writable again, the next change writes every one.
            damage.blocker.reset();
            store->updateMetadata(added, "/Lib/later.wav");
            UserDefaults::standard().sync();
        } else {
            ASSERT_EQ(copies.size(), 1);
            if (damage.file) {
                EXPECT_EQ(fileContents(copies[0]), *damage.file);
            } else {
                // Only the value was damaged, so the copy is opened as a settings file of its own
                // and its stored bytes are compared with the damaged ones.
                UserDefaults kept(copies[0]);
                EXPECT_EQ(kept.readableData(Preferences::sampleMetadataCache)->bytes, *damage.value);
            }
        }
        // The old store goes before the restart, so the next one starts from the file alone.
        store.reset();

        restart();
        MetadataStore again;
        // Compared with what the first start found, since the cut file has no fixed list to
        // compare with.
        EXPECT_EQ(survived(again), found) << "the readable records are stored again";
        EXPECT_TRUE(again.metadata("/Lib/new.wav"));
        const QList<UserMessages::Message> told = UserMessages::shared().take();
        EXPECT_EQ(told.size(), 1);
        if (!told.isEmpty() && !blocked) {
            // The message must name the copy's path so that the user can find it. Blocked cases
            // have no copy and are left out.
            EXPECT_TRUE(told[0].details.contains(copies.value(0))) << told[0].details.toStdString();
        }
        EXPECT_EQ(damagedCopies(sandbox.settingsFile()).size(), blocked ? 0 : 1) << "kept once";
    }
}

} // namespace damaged_metadata_store_test
