#pragma once

#include <QString>

#include <ostream>

// Readable texts in failure messages. Shared, since a test folder compiles as one batch and two
// definitions of it would clash there.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
