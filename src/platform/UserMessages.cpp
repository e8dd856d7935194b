/*
 * Messages gather in one list under a mutex: post() appends and then signals, and take() empties
 * the list in one step, so a message is handed out once. grouped() uses no shared state and works
 * on a list such as take() returns.
 */
#include "platform/UserMessages.h"

#include <algorithm>

UserMessages& UserMessages::shared()
{
    // Never destroyed: a store may still post while the process ends.
    static UserMessages* instance = new UserMessages;
    return *instance;
}

void UserMessages::post(const Message& message)
{
    {
        std::lock_guard lock(mutex_);
        if (waiting_.contains(message))
            return;
        waiting_.append(message);
    }
    // Emitted once the lock is released: a directly connected receiver may call take(), which
    // locks the same non-recursive mutex.
    emit posted();
}

QList<UserMessages::Message> UserMessages::grouped(const QList<Message>& messages)
{
    constexpr qsizetype listed = 10;
    QList<Message> groups;
    QList<QStringList> details;
    for (const Message& message : messages) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const Message& each) { return each.text == message.text; });
        if (group == groups.end()) {
            groups.append(message);
            details.append({message.details});
        } else {
            details[group - groups.begin()].append(message.details);
        }
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        QStringList& lines = details[i];
        lines.removeDuplicates();
        lines.removeAll(QString());
        const qsizetype more = lines.size() - listed;
        // A single line over the limit is listed, not counted: 11 distinct lines stay 11, while 12
        // become 10 and "…and 2 more".
        if (more > 1) {
            lines.resize(listed);
            lines.append(QStringLiteral("…and %1 more").arg(more));
        }
        groups[i].details = lines.join(u'\n');
    }
    return groups;
}

QList<UserMessages::Message> UserMessages::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, {});
}
