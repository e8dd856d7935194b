/*
 * Creates the shared drag state on first use and passes writes through setObservable.
 */
#include "views/common/SampleDragState.h"

#include "platform/Observable.h"

SampleDragState& SampleDragState::shared()
{
    // Never deleted, so it outlives static destruction at exit.
    static SampleDragState* state = new SampleDragState;
    return *state;
}

void SampleDragState::setDraggedSampleIDs(const QList<QUuid>& ids)
{
    setObservable(this, draggedSampleIDs_, ids, &SampleDragState::draggedSampleIDsChanged);
}
