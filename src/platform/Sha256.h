#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

// SHA-256 digests of short texts, many at a time: with the processor's SHA instructions where it
// has them (several times faster than the portable code, which pre-caching a large library waits
// for), otherwise through QCryptographicHash. Safe on any thread.
namespace Sha256 {

using Digest = std::array<std::uint8_t, 32>;

Digest digest(QByteArrayView bytes);
// 64 lower-case hexadecimal digits.
QString hex(const Digest& digest);
// The digest that hex() writes as `text`; false for any other text.
bool fromHex(std::string_view text, Digest& digest);

} // namespace Sha256
