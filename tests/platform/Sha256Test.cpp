#include "platform/Sha256.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace sha256_test {
namespace {

QByteArray reference(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray bytesOf(const Sha256::Digest& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

} // namespace

// Every length up to four blocks: the end marker and the length fall in the last block or spill
// into one more, at every offset; the bytes take every value.
TEST(Sha256, DigestsAgreeWithTheReferenceAtEveryLength)
{
    QByteArray bytes;
    for (int length = 0; length <= 260; ++length) {
        ASSERT_EQ(bytesOf(Sha256::digest(bytes)), reference(bytes)) << "length " << length;
        bytes.append(char((length * 151 + 7) & 0xFF));
    }
    EXPECT_EQ(Sha256::hex(Sha256::digest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, HexReadsBackOnlyWhatHexWrites)
{
    const Sha256::Digest digest = Sha256::digest("file:///Samples/kick.wav_200");
    const QByteArray text = Sha256::hex(digest).toLatin1();
    Sha256::Digest read{};
    ASSERT_TRUE(Sha256::fromHex(text.toStdString(), read));
    EXPECT_EQ(read, digest);

    for (const QByteArray& other : {text.toUpper(), text.chopped(1), text + "0", text.left(63) + "g",
                                    text + "_stereo", QByteArray()})
        EXPECT_FALSE(Sha256::fromHex(other.toStdString(), read)) << other.toStdString();
}

} // namespace sha256_test
