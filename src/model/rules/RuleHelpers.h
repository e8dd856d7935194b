#pragma once

#include "model/library/FileSystemItem.h"
#include "model/validation/LibraryValidation.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Pieces the module rules share: hand-parsed numbers in folder names, sample counts of folder
// trees, user-perceived characters.
namespace rules {

// An optional "+" or "-" and one or more ASCII digits, nothing else, fitting 64 bits.
// Stricter on purpose than QString::toLongLong, which accepts spaces and other digits.
std::optional<qint64> parseWholeDecimal(QStringView text);

QString lastPathComponent(const QString& path);

bool hasKnownChildren(const FileSystemItemPtr& item);
QList<FileSystemItemPtr> childrenOrEmpty(const FileSystemItemPtr& item);

// Samples at any depth: a folder with known children counts its children, any other item
// counts 1 when it carries a sample.
qint64 sampleCount(const QList<FileSystemItemPtr>& items);

// A valid generic folder with the one line "<sample count><suffix>".
LibraryValidation genericCount(const QList<FileSystemItemPtr>& items, const QString& suffix);

bool hasNoLimitIssue(const QList<LibraryIssue>& issues);

// Every format the decoders read (wav, aif, aiff, mp3, m4a, flac, ogg).
QSet<QString> commonFormats();

// Only U+0020 is replaced; other white space stays.
QString spacesToUnderscores(const QString& text);

// Grapheme clusters, not UTF-16 units.
QString leadingCharacters(const QString& text, int count);
int characterCount(const QString& text);
QString firstCharacter(const QString& text);

} // namespace rules
