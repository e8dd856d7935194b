/*
 * Stateless text matching behind the tag fields: the typed text is normalised, then compared with
 * the known tags.
 */
#include "views/inspector/metadata/TagSuggestions.h"

#include "model/library/SampleMetadata.h"

namespace TagSuggestions {

bool canAdd(const QString& fieldText) { return !trimHorizontalSpace(fieldText).isEmpty(); }

QList<QString> filtered(const QString& fieldText, const QList<QString>& knownTags,
                        const QList<QString>& excluded)
{
    QList<QString> out;
    // Only the typed text is lower-cased: " Kick" becomes "kick", which finds "kicks" but not
    // "Kicks".
    const QString query = trimHorizontalSpace(fieldText.toLower());
    if (query.isEmpty())
        return out;
    for (const QString& tag : knownTags) {
        if (!tag.contains(query, Qt::CaseSensitive) || excluded.contains(tag))
            continue;
        out.append(tag);
        // Stops at the limit, so earlier known tags win.
        if (out.size() == maxSuggestions)
            break;
    }
    return out;
}

bool shouldShow(const QString& fieldText, const QList<QString>& suggestions)
{
    return !fieldText.isEmpty() && !suggestions.isEmpty();
}

} // namespace TagSuggestions
