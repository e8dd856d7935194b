#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

// The samples of the drag inside the application that is under way: filled by a drag source
// when the drag begins, emptied when it ends, dropped or cancelled. Drop targets take a
// non-empty list as an in-application sample drop. One per process; main thread only.
class SampleDragState : public QObject {
    Q_OBJECT
public:
    static SampleDragState& shared();

    const QList<QUuid>& draggedSampleIDs() const { return draggedSampleIDs_; }
    void setDraggedSampleIDs(const QList<QUuid>& ids);

signals:
    void draggedSampleIDsChanged();

private:
    SampleDragState() = default;
    QList<QUuid> draggedSampleIDs_;
};
