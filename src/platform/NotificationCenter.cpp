/*
 * Makes the one notifier on the first call, on the calling thread, and leaves it undeleted at
 * exit.
 */
#include "platform/NotificationCenter.h"

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter* instance = new NotificationCenter;
    return *instance;
}
