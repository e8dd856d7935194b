#pragma once

// The views' benchmarks run their widgets offscreen, with settings and support files in a
// temporary folder so that a run touches nothing of the user's.

#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QList>
#include <QTemporaryDir>

namespace bench {

class OffscreenViews {
public:
    OffscreenViews(int& argc, char** argv)
        : offscreen_(chooseOffscreen())
        , app_(argc, argv)
    {
        UserDefaults::setStoragePath(temp_.path() + QStringLiteral("/settings.ini"));
        AppPaths::setApplicationSupportOverride(temp_.path() + QStringLiteral("/support"));
        BackgroundPools::setUpQtFillPool(); // as the application starts
    }

    QString path() const { return temp_.path(); }

private:
    // Before the application exists, which reads the platform once.
    static bool chooseOffscreen()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    bool offscreen_;
    QApplication app_;
    QTemporaryDir temp_;
};

// The whole-number arguments from `first` on, or `defaults` when there are none.
inline QList<int> numbersFrom(int argc, char** argv, int first, QList<int> defaults)
{
    QList<int> numbers;
    for (int i = first; i < argc; ++i)
        numbers.append(QString::fromLocal8Bit(argv[i]).toInt());
    return numbers.isEmpty() ? defaults : numbers;
}

} // namespace bench
