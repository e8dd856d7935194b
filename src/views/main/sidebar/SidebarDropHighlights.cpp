/*
 * Keeps one highlight per row key and emits highlightChanged() only when a flag really changes.
 */
#include "views/main/sidebar/SidebarDropHighlights.h"

#include <QTimer>

void SidebarDropHighlights::setTargeted(const QString& rowKey, bool targeted)
{
    Highlight& highlight = highlights_[rowKey];
    if (highlight.isTargeted == targeted)
        return;
    highlight.isTargeted = targeted;
    emit highlightChanged(rowKey);
}

void SidebarDropHighlights::setAccepted(const QString& rowKey, bool accepted)
{
    Highlight& highlight = highlights_[rowKey];
    if (highlight.dropAccepted == accepted)
        return;
    highlight.dropAccepted = accepted;
    // Repeating true while it is set returns above, so it does not extend the time. With this as
    // context, the timer dies with the object.
    if (accepted)
        QTimer::singleShot(dropAcceptedMilliseconds, this, [this, rowKey] { setAccepted(rowKey, false); });
    emit highlightChanged(rowKey);
}
