#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The checks on a name typed for a file or folder in the browser, and the location a rename
// leads to. Names never leave their folder: "/" is refused, and so are "." and ".." for a
// folder, which would name the folder itself or its parent.
namespace RenameRules {

inline const QString emptyMessage = QStringLiteral("Name cannot be empty");
inline const QString separatorMessage = QStringLiteral("Name cannot contain / or :");
inline const QString dotsMessage = QStringLiteral("Name cannot be \".\" or \"..\"");
inline const QString existsMessage = QStringLiteral("A file with this name already exists");

// Without white space and line breaks at either end.
QString trimmed(const QString& typed);

// The checks that do not depend on the neighbours: empty, a separator, a dot name for a folder.
std::optional<QString> nameError(const QString& trimmedName, bool isFolder);

// The message for a typed name, or none when it can be used. A file keeps the extension of its
// current location, in its letter case; a change of letter case alone is allowed; any other
// name already used in siblingNames (compared without regard to case) is refused.
std::optional<QString> validationError(const QString& typed, const QString& currentURL, bool isFolder,
                                       const QSet<QString>& siblingNames);

// The new location of a rename to a base name: same folder, and for a file the old extension.
QString renamedURL(const QString& currentURL, const QString& newBaseName, bool isFolder);

} // namespace RenameRules
