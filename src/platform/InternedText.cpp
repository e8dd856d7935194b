#include "platform/InternedText.h"

#include <QHash>

#include <array>
#include <deque>
#include <mutex>

const QString* InternedText::intern(const QString& text)
{
    static const QString null;
    if (text.isNull())
        return &null;
    // Records are mostly filled one after another with the same few texts (a sample's extension
    // and its library's folder): the last few a thread asked for are checked before the shared
    // table is locked.
    thread_local std::array<const QString*, 4> recent{};
    thread_local std::size_t replace = 0;
    for (const QString* known : recent)
        if (known && *known == text)
            return known;
    static std::mutex mutex;
    static std::deque<QString> texts;
    static QHash<QString, const QString*> index;
    std::lock_guard lock(mutex);
    const QString*& found = index[text];
    if (!found)
        found = &texts.emplace_back(text);
    recent[replace++ % recent.size()] = found;
    return found;
}
