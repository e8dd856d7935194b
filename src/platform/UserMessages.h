#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <mutex>

// What the layers below the window have to tell the user (a damaged store kept aside, settings
// that could not be written), held until the window shows it. Thread-safe.
class UserMessages : public QObject {
    Q_OBJECT
public:
    struct Message {
        QString text;
        QString details;
        bool operator==(const Message&) const = default;
    };

    static UserMessages& shared();

    // A message equal to one still waiting is not added again.
    void post(const Message& message);
    // The waiting messages, oldest first; they are gone from here.
    QList<Message> take();
    // Messages of one text become one, their details listed in order (the first few, then how
    // many more), so that a failure met by many files at once is told once.
    static QList<Message> grouped(const QList<Message>& messages);

signals:
    // Emitted on the posting thread: a receiver on another thread connects queued.
    void posted();

private:
    UserMessages() = default;

    std::mutex mutex_;
    QList<Message> waiting_;
};
