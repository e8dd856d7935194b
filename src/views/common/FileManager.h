#pragma once

#include <QDBusConnection>
#include <QString>

// The desktop's file manager, asked through the interface Linux file managers share
// (org.freedesktop.FileManager1); where none answers, the folder is opened as any document
// is, and where that fails too the user is told in the window (UserMessages). Main thread.
class FileManager {
public:
    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus());

    // A window on the item's folder with the item selected.
    void showItem(const QString& location) const;
    // A window on the folder itself, nothing selected.
    void showFolder(const QString& folder) const;

private:
    void ask(const QString& method, const QString& location, const QString& fallbackFolder) const;

    QDBusConnection bus_;
};

