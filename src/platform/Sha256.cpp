/*
 * Computes SHA-256 along one of two paths that give the same digest, and converts digests to and
 * from hexadecimal text. On x86-64 a processor check, made once, picks the SHA instructions: whole
 * blocks are compressed straight from the input, then a padded tail of one or two blocks.
 * Elsewhere QCryptographicHash does the work.
 */
#include "platform/Sha256.h"

#include <QCryptographicHash>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define CW_SHA_INSTRUCTIONS 1
#endif

namespace {

#ifdef CW_SHA_INSTRUCTIONS

// Aligned to 16 bytes because compress fetches four at a time with _mm_load_si128, which requires
// it.
alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// compress is built for SHA, SSE4.1 and SSSE3, and lacking one of them would end in an illegal
// instruction, so all three must be reported. The static is initialised once, even when several
// threads arrive together.
bool hasShaInstructions()
{
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        const bool ssse3 = c & (1u << 9);
        const bool sse41 = c & (1u << 19);
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return ssse3 && sse41 && (b & (1u << 29)) != 0;
    }();
    return has;
}

// The state is kept as the instructions want it: A, B, E, F in one register and C, D, G, H in
// the other. Each step of four rounds extends the message schedule four words ahead.
__attribute__((target("sha,sse4.1,ssse3"))) void compress(std::uint32_t state[8], const std::uint8_t* data,
                                                          std::size_t blocks)
{
    // Reverses the bytes within each 32-bit word: SHA-256 reads its words big-endian, the
    // processor loads them little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // Register names list the words from the highest lane to the lowest. The shuffles give C,D,A,B
    // and E,F,G,H; joining their halves gives A,B,E,F and C,D,G,H.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
#pragma GCC unroll 16
        // Sixteen steps of four rounds make the 64 rounds. The four entries of words form a ring
        // of the latest sixteen schedule words: steps 0 to 3 fill it from the block, and later
        // groups replace the oldest.
        for (int step = 0; step < 16; ++step) {
            __m128i& current = words[step % 4];
            if (step < 4)
                current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * step)), byteSwap);
            __m128i sum =
                _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * step)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
            if (step >= 3 && step < 15) {
                // Completes the next group. At step 3 words[0] becomes W16 to W19: msg1 prepared
                // it at step 1, alignr adds W9 to W12, and msg2 adds the part that depends on W14
                // onwards.
                __m128i& next = words[(step + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, words[(step + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            // Each sha256rnds2 does two rounds with the two low words of sum, so the high two are
            // moved down for the second pair. After two rounds the old A,B,E,F are the new
            // C,D,G,H, which is why the registers swap roles without a copy.
            sum = _mm_shuffle_epi32(sum, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, sum);
            // Must follow the alignr above, which still needs this group unchanged. Step 12
            // prepares the last group, used at step 15.
            if (step >= 1 && step < 13)
                words[(step + 3) % 4] = _mm_sha256msg1_epu32(words[(step + 3) % 4], current);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the shuffles from the start, so that state is again A to H in memory order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

Sha256::Digest withShaInstructions(QByteArrayView bytes)
{
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto size = std::size_t(bytes.size());
    const std::size_t whole = size / 64;
    compress(state, data, whole);

    // The last bytes, the end marker and the length in bits take one block or two.
    std::uint8_t tail[128] = {};
    const std::size_t rest = size - whole * 64;
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (rest > 0)
        std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    // The marker takes one byte and the length eight: 55 left-over bytes fill one block exactly,
    // 56 need a second.
    const std::size_t tailBlocks = rest + 9 <= 64 ? 1 : 2;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    // The length is big-endian and ends the last block: for 3 bytes of input, tail[63] is 24.
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 1 - i] = std::uint8_t(bits >> (8 * i));
    compress(state, tail, tailBlocks);

    Sha256::Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = std::uint8_t(state[i] >> (24 - 8 * k));
    return digest;
}

#endif

// Upper-case digits are refused, so a digest has just one accepted text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

namespace Sha256 {

Digest digest(QByteArrayView bytes)
{
#ifdef CW_SHA_INSTRUCTIONS
    if (hasShaInstructions())
        return withShaInstructions(bytes);
#endif
    const QByteArray hashed = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    Digest digest;
    std::memcpy(digest.data(), hashed.constData(), digest.size());
    return digest;
}

QString hex(const Digest& digest)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text(qsizetype(2 * digest.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const std::uint8_t byte : digest) {
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0xF];
    }
    return text;
}

// Bytes are written as they are decoded, so digest is meaningful only after true.
bool fromHex(std::string_view text, Digest& digest)
{
    if (text.size() != 2 * digest.size())
        return false;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        digest[i] = std::uint8_t(high << 4 | low);
    }
    return true;
}

} // namespace Sha256
