#include "platform/SecurityScopedAccess.h"

#include <QHash>

#include <mutex>

namespace {
std::mutex mutex;
// Never destroyed: an access bracket held by work that ends during shutdown may still close.
QHash<QString, int>& counts()
{
    static auto* table = new QHash<QString, int>;
    return *table;
}
}

namespace SecurityScopedAccess {

bool startAccessing(const QString& location)
{
    std::lock_guard lock(mutex);
    ++counts()[location];
    return true;
}

void stopAccessing(const QString& location)
{
    std::lock_guard lock(mutex);
    auto it = counts().find(location);
    if (it == counts().end())
        return;
    if (--it.value() <= 0)
        counts().erase(it);
}

int openCount(const QString& location)
{
    std::lock_guard lock(mutex);
    return counts().value(location, 0);
}

}
