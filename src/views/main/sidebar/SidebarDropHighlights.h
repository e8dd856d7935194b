#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// How the library sidebar's rows answer a drag: the row hovered over, and the row that just
// took an in-app sample drop. Main thread only.
class SidebarDropHighlights : public QObject {
    Q_OBJECT
public:
    // How long an accepted drop keeps its strong highlight.
    static constexpr int dropAcceptedMilliseconds = 300;

    struct Highlight {
        bool isTargeted = false;   // a drag hovers over the row
        bool dropAccepted = false; // an in-app sample drop was just taken
        bool operator==(const Highlight&) const = default;
    };

    using QObject::QObject;

    Highlight highlight(const QString& rowKey) const { return highlights_.value(rowKey); }
    void setTargeted(const QString& rowKey, bool targeted);
    // True falls back to false by itself after dropAcceptedMilliseconds.
    void setAccepted(const QString& rowKey, bool accepted);

signals:
    void highlightChanged(const QString& rowKey);

private:
    QHash<QString, Highlight> highlights_;
};
