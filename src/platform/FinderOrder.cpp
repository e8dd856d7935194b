#include "platform/FinderOrder.h"

#include <QCollator>
#include <QLocale>

namespace {

const QCollator& collator()
{
    // The C locale ignores numeric mode, so the locale is named explicitly; a collator is not
    // safe to share between threads.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

int finderCompare(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

QCollatorSortKey finderSortKey(const QString& name)
{
    return collator().sortKey(name);
}
