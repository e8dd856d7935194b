#include "platform/InternedText.h"

#include <QHash>

#include <array>
#include <deque>
#include <mutex>

namespace {

struct InternTable {
    std::mutex mutex;
    std::deque<QString> texts;
    QHash<QString, const QString*> index;
};

} // namespace

const QString* InternedText::intern(const QString& text)
{
    // Never destroyed, as the texts live as long as the process: records holding them may
    // still be read while it tears down its static objects.
    static const QString* const null = new QString;
    if (text.isNull())
        return null;
    // Records are mostly filled one after another with the same few texts (a sample's extension
    // and its library's folder): the last few a thread asked for are checked before the shared
    // table is locked.
    thread_local std::array<const QString*, 4> recent{};
    thread_local std::size_t replace = 0;
    for (const QString* known : recent)
        if (known && *known == text)
            return known;
    static InternTable* const table = new InternTable;
    std::lock_guard lock(table->mutex);
    const QString*& found = table->index[text];
    if (!found)
        found = &table->texts.emplace_back(text);
    recent[replace++ % recent.size()] = found;
    return found;
}
