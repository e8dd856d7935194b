/*
 * Keeps its own copy of the slices the editor state computes and serves them as rows. refresh()
 * swaps that copy when the slices differ, while selection, play symbol and editing are looked up
 * in the state on each data() call.
 */
#include "views/editor/slices/SliceListModel.h"

#include "views/editor/WaveformEditorState.h"

SliceListModel::SliceListModel(WaveformEditorState* state, QObject* parent)
    : QAbstractListModel(parent), state_(state), slices_(state->computeSlices())
{
}

const Slice* SliceListModel::slice(int row) const
{
    return row >= 0 && row < slices_.size() ? &slices_[row] : nullptr;
}

int SliceListModel::rowOf(int sliceIndex) const
{
    for (int row = 0; row < slices_.size(); ++row) {
        if (slices_[row].index == sliceIndex)
            return row;
    }
    return -1;
}

void SliceListModel::refresh()
{
    QList<Slice> slices = state_->computeSlices();
    // Equal lists return without a model signal, so a change of selection or playback alone has to
    // be repainted by the view, which does so in its stateChanged().
    if (slices == slices_)
        return;
    beginResetModel();
    slices_ = std::move(slices);
    endResetModel();
}

int SliceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(slices_.size());
}

QVariant SliceListModel::data(const QModelIndex& index, int role) const
{
    const Slice* s = slice(index.row());
    if (!s)
        return {};
    switch (role) {
    case Qt::DisplayRole: return s->label;
    case SelectedRole: return state_->selection().selectedSliceIndex() == s->index;
    case PlaySymbolRole: return state_->selection().slicePlaySymbol(s->index);
    case EditingRole: return state_->cues().editingSliceIndex() == s->index;
    default: return {};
    }
}
