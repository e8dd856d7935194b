/*
 * Checks a typed name and builds the path it leads to, from the strings passed in.
 * validationError() trims the name, applies the checks on the name alone, then compares the full
 * name, extension included, with the current one and the siblings. renamedURL() neither trims nor
 * checks, so it needs a base name that has been through both.
 */
#include "views/browser/rows/RenameRules.h"

#include "platform/PathNames.h"

namespace {

// Locale-independent and blind to the way accented letters are composed.
QString folded(const QString& text)
{
    // An "É" stored as one character and one stored as E plus an accent both become the same
    // single "é".
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QString withExtension(const QString& base, const QString& extension)
{
    return extension.isEmpty() ? base : base + u'.' + extension;
}

} // namespace

namespace RenameRules {

QString trimmed(const QString& typed)
{
    return typed.trimmed();
}

std::optional<QString> nameError(const QString& trimmedName, bool isFolder)
{
    if (trimmedName.isEmpty())
        return emptyMessage;
    if (trimmedName.contains(u'/') || trimmedName.contains(u':'))
        return separatorMessage;
    if (isFolder && (trimmedName == QLatin1String(".") || trimmedName == QLatin1String("..")))
        return dotsMessage;
    return std::nullopt;
}

std::optional<QString> validationError(const QString& typed, const QString& currentURL, bool isFolder,
                                       const QSet<QString>& siblingNames)
{
    const QString name = trimmed(typed);
    if (std::optional<QString> error = nameError(name, isFolder))
        return error;
    const QString candidate = isFolder ? name : withExtension(name, PathNames::extension(currentURL).toString());
    const QString foldedCandidate = folded(candidate);
    // Compared before the siblings, whose set may hold the current name too: "Kick" to "kick"
    // would otherwise be refused as taken.
    if (foldedCandidate == folded(PathNames::fileName(currentURL).toString()))
        return std::nullopt;
    for (const QString& sibling : siblingNames)
        if (folded(sibling) == foldedCandidate)
            return existsMessage;
    return std::nullopt;
}

QString renamedURL(const QString& currentURL, const QString& newBaseName, bool isFolder)
{
    const QString parent = PathNames::parent(currentURL);
    const QString name = isFolder ? newBaseName : withExtension(newBaseName, PathNames::extension(currentURL).toString());
    // A parent that ends in a slash, such as the root, gets no second one: "/" and "a" give "/a".
    return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

} // namespace RenameRules
