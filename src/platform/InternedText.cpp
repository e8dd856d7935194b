#include "platform/InternedText.h"

#include <QHash>

#include <deque>
#include <mutex>

const QString* InternedText::intern(const QString& text)
{
    static const QString null;
    if (text.isNull())
        return &null;
    // Records are mostly filled one after another with the same few texts: the last one a thread
    // asked for is checked before the shared table is locked.
    thread_local const QString* last = nullptr;
    if (last && *last == text)
        return last;
    static std::mutex mutex;
    static std::deque<QString> texts;
    static QHash<QString, const QString*> index;
    std::lock_guard lock(mutex);
    const QString*& found = index[text];
    if (!found)
        found = &texts.emplace_back(text);
    last = found;
    return found;
}
