#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

// Said when the application is about to quit while values that the settings file could not take
// are held in memory: which of the user's would be lost, and why. Keeping working (the default)
// keeps them for a later write; the user may quit all the same.
class UnsavedSettingsAlert {
public:
    // What the user would lose, each named once; none when nothing held is the user's own.
    static QStringList lostValues(const UserDefaults::Unwritten& unwritten);
    static QString informativeText(const QString& reason, const QStringList& lost);
    // Opens the alert over `window` (it goes when answered); `quitAnyway` runs if the user quits.
    static QMessageBox* open(QWidget* window, const UserDefaults::Unwritten& unwritten,
                             std::function<void()> quitAnyway);
};
