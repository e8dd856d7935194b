#pragma once

#include <QList>
#include <QString>

// What the tag fields of both metadata editors offer while the user types.
namespace TagSuggestions {

constexpr int maxSuggestions = 5;

// Whether the field holds a tag that can be added (not blank once spaces and tabs are trimmed).
bool canAdd(const QString& fieldText);
// The known tags (in their order) that contain the typed text, lower-cased and trimmed, and
// that are not among `excluded`; at most five. Empty for blank text.
QList<QString> filtered(const QString& fieldText, const QList<QString>& knownTags,
                        const QList<QString>& excluded);
// Whether the suggestion row shows after the field changed to `fieldText`: the untrimmed text
// is not empty and something is offered.
bool shouldShow(const QString& fieldText, const QList<QString>& suggestions);

} // namespace TagSuggestions
