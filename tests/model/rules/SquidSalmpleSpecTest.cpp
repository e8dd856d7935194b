/*
 * Checks SquidSalmpleSpec's shared instance: bank numbers, validation at card, bank and pool
 * level, detection, export names, the bank name stored in info.txt and the sample check. The tree
 * tests never touch the disk; they depend on the folder path given with the tree, because the same
 * content is judged differently under ALM022, a bank or Pool. The BankName tests instead write
 * real files into a temporary directory, since readBankName opens info.txt itself.
 */
#include "RulesTestTree.h"

#include "model/rules/SquidSalmpleRules.h"
#include "model/validation/ValidationIssue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace rulestest;
using LI = LibraryIssue;
using ST = LibraryStructureType;

namespace squid_salmple_spec_test {

const SquidSalmpleSpec& spec = SquidSalmpleSpec::instance();

QList<Node> channelFolders(int count, int samplesEach)
{
    QList<Node> nodes;
    for (int c = 1; c <= count; ++c)
        nodes.append(dir(QString::number(c), samples(samplesEach)));
    return nodes;
}

// Mixes good and bad entries. Bank 1 holds 8 samples, exactly the limit, and Bank 2 has one loose
// file more, giving 9. Bank 120 is numbered above 99 but still counts as a bank, so the total is
// 3. Old and loose.wav leave no trace in the result.
QList<Node> almContent()
{
    return {dir("Bank 1", channelFolders(8, 1)), dir("Bank 120", samples(2)),
            dir("Bank 2", channelFolders(8, 1) + samples(1)), dir("Old", samples(50)),
            dir("Pool", samples(30)), sample("loose.wav")};
}

TEST(SquidSalmpleSpec, BankNumbers)
{
    struct Case {
        const char* name;
        std::optional<qint64> number;
    };
    // Spaces and tabs after the number are ignored, but a newline is not. The parser applies no
    // range: -3 comes back as a number, and a bank such as 120 is only rejected during validation.
    const Case cases[] = {
        {"Bank 1", 1},    {"Bank1", 1},       {"Bank 12  \t", 12}, {"Bank 007", 7},
        {"Bank -3", -3},  {"bank 1", {}},     {"Bank", {}},        {"Bank A", {}},
        {"Banks 2", {}},  {"Bank 1\n", {}},   {"Bank 1 2", {}},    {"Bank   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SquidSalmpleSpec::bankNumber(QString::fromUtf8(c.name)), c.number) << c.name;
}

TEST(SquidSalmpleSpec, FolderStructure)
{
    struct Case {
        const char* label;
        QString folder;
        QList<Node> tree;
        Expected expected;
    };
    // In OneBank, "+3" is read as channel 3 while "9" is outside 1 to 8, so three channel folders
    // count. The samples are 1 + 2 + 0 plus the loose file, 4 in all, and the five in "9" are left
    // out. INFO.TXT is found despite its capitals. An unlisted ALM022 does not make a card,
    // because its contents are unknown, and the folder is then treated as generic.
    const Case cases[] = {
        {"Alm022Itself",
         "/card/ALM022",
         almContent(),
         {false, ST::banksFolder(),
          {LI::invalidProjectName("Bank 120"), LI::tooManyFilesPerFolder("Bank 2", 9, 8)},
          {"3/99 banks", "Pool: 30 samples"}}},
        {"CardRoot",
         "/card",
         {dir("ALM022", almContent()), dir("Other")},
         {false, ST::banksFolder(),
          {LI::invalidProjectName("Bank 120"), LI::tooManyFilesPerFolder("Bank 2", 9, 8)},
          {"3/99 banks", "Pool: 30 samples"}}},
        {"UnlistedBanksAndPool",
         "/card/ALM022",
         {unlisted("Bank 1"), unlisted("Pool")},
         {true, ST::banksFolder(), {}, {"1/99 banks", "Pool: 0 samples"}}},
        {"OneBank",
         "/card/ALM022/Bank 4",
         {dir("1", samples(1)), dir("2", samples(2)), dir("9", samples(5)), dir("+3"),
          plainFile("INFO.TXT"), sample("loose.wav")},
         {true, ST::banksFolder(), {}, {"3/8 channel folders", "4 samples", "Has info.txt"}}},
        {"BareBank",
         "/card/ALM022/Bank4",
         {sample("a.wav")},
         {true, ST::banksFolder(), {}, {"1 samples"}}},
        {"Pool",
         "/card/ALM022/Pool",
         {dir("x", samples(2)), sample("a.wav")},
         {true, ST::genericFolder(), {}, {"3 pool samples"}}},
        {"UnlistedAlm022IsNotACard",
         "/card",
         {unlisted("ALM022"), sample("a.wav")},
         {true, ST::genericFolder(), {}, {"1 samples"}}},
        {"LowerCaseIsGeneric",
         "/card",
         {dir("alm022", {dir("Bank 1", samples(20))})},
         {true, ST::genericFolder(), {}, {"20 samples"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectValidation(spec.validateLibrary(build(c.folder, c.tree), c.folder), c.expected);
    }
}

TEST(SquidSalmpleSpec, TooManyBanks)
{
    QStringList names;
    // Bank 100 breaks two rules at once: its number is above 99, and it is the hundredth bank. The
    // issue for the name comes before the one for the count.
    for (int i = 1; i <= 100; ++i)
        names.append(QStringLiteral("Bank %1").arg(i));
    const QString root = QStringLiteral("/card/ALM022");
    expectValidation(spec.validateLibrary(build(root, dirs(names, 0)), root),
                     {false, ST::banksFolder(),
                      {LI::invalidProjectName("Bank 100"), LI::tooManyBanks(100, 99)},
                      {"100/99 banks"}});
}

TEST(SquidSalmpleSpec, Detection)
{
    struct Case {
        const char* label;
        QString folder;
        QList<Node> tree;
        bool matches;
    };
    // Pool is a common name, so it matches only directly inside ALM022, while a bank name matches
    // under any parent. Files do not count: a plain file called ALM022 is no match.
    const Case cases[] = {
        {"Alm022Itself", "/c/ALM022", {}, true},
        {"BankItself", "/c/x/Bank 3", {}, true},
        {"PoolInAlm022", "/c/ALM022/Pool", {}, true},
        {"PoolElsewhere", "/c/other/Pool", {}, false},
        {"Alm022Inside", "/c", {dir("ALM022")}, true},
        {"BankInside", "/c", {dir("Bank 9")}, true},
        {"NothingOfThat", "/c", {dir("bank 1"), plainFile("ALM022")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.matchesFolder(c.folder, build(c.folder, c.tree)), c.matches) << c.label;
}

TEST(SquidSalmpleSpec, ExportNamesUseTheChannelAndTwentyCharacters)
{
    struct Case {
        int position;
        const char* name;
        const char* expected;
    };
    // The expected channel equals (position - 1) % 8 + 1, so 9 wraps to 1 and 16 stays 8. Position
    // 0 gives 0, because the remainder of -1 is -1 in C++. The limit of twenty covers the name
    // without channel prefix and extension: ten letters, the underscore and nine more letters. In
    // the last row, twenty visible characters take 40 UTF-16 units, and only "xyz" is dropped.
    const Case cases[] = {
        {3, "deep kick 02", "3_deep_kick_02.wav"},
        {1, "a", "1_a.wav"},
        {8, "a", "8_a.wav"},
        {9, "a", "1_a.wav"},
        {16, "a", "8_a.wav"},
        {0, "a", "0_a.wav"},
        {2, "abcdefghij klmnopqrstuvwxyz0123", "2_abcdefghij_klmnopqrs.wav"},
        // Twenty user-perceived characters, not twenty UTF-16 units.
        {2, "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
            "\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941"
            "\U0001F941\U0001F941xyz",
         "2_e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
         "\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941\U0001F941"
         "\U0001F941\U0001F941.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spec.exportFilename(c.position, QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected))
            << c.position << " " << c.name;
}

// GoogleTest creates a new fixture object for each test, so each one starts with an empty
// temporary directory, which is deleted along with the object.
class BankName : public testing::Test {
protected:
    // Creates the bank folder and returns its path. A null pointer leaves info.txt out, which is
    // different from pointing to empty content, where the file exists with no bytes. Calling it
    // again in the same test replaces the old content, because WriteOnly truncates. The file is
    // closed at the end of the inner block, so its data is on disk before the path is returned.
    QString bank(const QByteArray* content)
    {
        const QString path = dir_.path() + QStringLiteral("/Bank 1");
        QDir().mkpath(path);
        if (content) {
            QFile file(path + QStringLiteral("/info.txt"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*content);
        }
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(BankName, FirstLineTrimmedToEightCharacters)
{
    struct Case {
        QByteArray content;
        std::optional<QString> name;
    };
    // Trimming comes before cutting: "  Kicks and snares  " becomes "Kicks and snares" and then
    // "Kicks an", whereas cutting first would leave only "Kicks". The eight are characters, not
    // bytes, so the accented name keeps 10 bytes. An empty first line gives a present but empty
    // name, while invalid UTF-8 gives no name at all.
    const Case cases[] = {
        {"  Kicks and snares  \nsecond line", QStringLiteral("Kicks an")},
        {"Hats\r\nrest", QStringLiteral("Hats")},
        {"\nname on line two", QString()},
        {"", QString()},
        {"  Perc  ", QStringLiteral("Perc")},
        {"Caf\xc3\xa9 Br\xc3\xbbl\xc3\xa9", QString::fromUtf8("Caf\xc3\xa9 Br\xc3\xbb")},
        {"bad \xff utf8", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SquidSalmpleSpec::readBankName(bank(&c.content)), c.name) << c.content.data();
}

// Puts a different kind of entry at the same info.txt path in turn: nothing, a link, a pipe and a
// folder. Each has to be removed before the next, because creating the link or the pipe fails if
// the path is taken.
TEST_F(BankName, OnlyAnOrdinaryFileIsRead)
{
    const QString folder = bank(nullptr);
    EXPECT_EQ(SquidSalmpleSpec::readBankName(folder), std::nullopt);

    // A link to a file elsewhere is not followed.
    QFile target(dir_.path() + QStringLiteral("/elsewhere.txt"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("Secret");
    // Closing writes the text to disk, so a reader that followed the link would find a real name
    // there.
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), folder + QStringLiteral("/info.txt")));
    EXPECT_EQ(SquidSalmpleSpec::readBankName(folder), std::nullopt);
    QFile::remove(folder + QStringLiteral("/info.txt"));

    // A pipe with no writer would block a plain read forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/info.txt")).constData(), 0600), 0);
    EXPECT_EQ(SquidSalmpleSpec::readBankName(folder), std::nullopt);
    QFile::remove(folder + QStringLiteral("/info.txt"));

    QDir().mkpath(folder + QStringLiteral("/info.txt"));
    EXPECT_EQ(SquidSalmpleSpec::readBankName(folder), std::nullopt);
}

TEST_F(BankName, HugeFileIsReadOnlyAtItsStart)
{
    // A multi-byte character straddles the read limit; what was read must still decode.
    QByteArray content(4095, 'x');
    content += "\xc3\xa9";
    content += QByteArray(8 * 1024 * 1024, 'y');
    EXPECT_EQ(SquidSalmpleSpec::readBankName(bank(&content)), QStringLiteral("xxxxxxxx"));
}

TEST(SquidSalmpleSpec, SampleCheckOrder)
{
    // Breaks four rules at once to fix their order: rate, bit depth, channels, length. The
    // capitals in "WAV" raise no format issue, so the count stays at four.
    const auto issues = spec.validateSample(24, 2, QStringLiteral("WAV"), 48000, 12.0);
    ASSERT_EQ(issues.size(), 4);
    EXPECT_TRUE(issues[0] == ValidationIssue::wrongSampleRate(48000, 44100));
    EXPECT_TRUE(issues[1] == ValidationIssue::wrongBitDepth(24, 16));
    EXPECT_TRUE(issues[2] == ValidationIssue::wrongChannelCount(2, 1));
    EXPECT_TRUE(issues[3] == ValidationIssue::tooLong(12.0, 11.0, true));
}

} // namespace squid_salmple_spec_test
