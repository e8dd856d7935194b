#pragma once

#include <QObject>

// Which of the metadata editor's sections are open. One choice for every sample, kept in the
// user defaults: read on every call, written on every change. Main thread only.
class MetadataSections : public QObject {
    Q_OBJECT
public:
    enum class Section { tags, details, notes };

    using QObject::QObject;

    bool isExpanded(Section section) const;
    void setExpanded(Section section, bool expanded);

signals:
    void changed();
};
