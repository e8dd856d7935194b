#pragma once

#include "audio/io/AudioFileError.h"

#include <QString>

#include <variant>

namespace ThroughZeroFixer {

// Failures of the region edits, each with its user-visible text.
class FixError {
public:
    enum class Kind { unsupportedFormat, readError, writeError, fileNotFound };

    static FixError unsupportedFormat(const QString& extension)
    {
        return FixError(Kind::unsupportedFormat, extension);
    }
    static FixError readError(const QString& text) { return FixError(Kind::readError, text); }
    static FixError writeError(const QString& text) { return FixError(Kind::writeError, text); }
    static FixError fileNotFound() { return FixError(Kind::fileNotFound, {}); }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    QString description() const
    {
        switch (kind_) {
        case Kind::unsupportedFormat:
            return QStringLiteral("Unsupported format: ") + text_;
        case Kind::readError:
            return QStringLiteral("Could not read file: ") + text_;
        case Kind::writeError:
            return QStringLiteral("Could not write file: ") + text_;
        case Kind::fileNotFound:
            break;
        }
        return QStringLiteral("File not found");
    }
    bool operator==(const FixError&) const = default;

private:
    FixError(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    QString text_;
};

// An edit fails with its own error or, when the finished file cannot be put in place, with the
// file system's.
using FixFailure = std::variant<FixError, AudioFileError>;

inline QString describe(const FixFailure& failure)
{
    return std::visit([](const auto& e) { return QString(e.description()); }, failure);
}

} // namespace ThroughZeroFixer
