#include "platform/FinderOrder.h"

#include <QCollator>
#include <QLocale>

int finderCompare(const QString& a, const QString& b)
{
    // The C locale ignores numeric mode, so the locale is named explicitly; a collator is not
    // safe to share between threads.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}
