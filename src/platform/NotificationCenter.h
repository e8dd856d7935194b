#pragma once

#include <QObject>

// The application-wide notifications: one signal per notification name, on one object that
// lives on the main thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& shared();

    void postAddLibrary() { emit addLibrary(); }
    void postMetadataDidChange() { emit metadataDidChange(); }

signals:
    // "addLibrary": the user asked to add a folder of samples.
    void addLibrary();
    // "metadataDidChange": a metadata editor stored a change of one or more samples' metadata.
    void metadataDidChange();

private:
    NotificationCenter() = default;
};
