#include "platform/UserMessages.h"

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
    emit posted();
}

QList<UserMessages::Message> UserMessages::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, {});
}
