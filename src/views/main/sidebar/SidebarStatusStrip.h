#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

class LibraryManager;

// The library sidebar's status strip: the first library that scans (its name and phase), else the
// waveform caching (the library's name and the percentage), else nothing. Main thread only.
class SidebarStatusStrip : public QObject {
    Q_OBJECT
public:
    struct Strip {
        enum class Kind { none, scanning, precaching };
        Kind kind = Kind::none;
        QString title;
        QString detail; // may be empty
        bool operator==(const Strip&) const = default;
    };

    // The manager is never null and outlives this.
    explicit SidebarStatusStrip(LibraryManager& libraryManager, QObject* parent = nullptr);

    Strip strip() const;

signals:
    void changed();

private:
    void watchLibraries();

    LibraryManager& libraryManager_;
    QList<QMetaObject::Connection> libraryConnections_;
};
