#pragma once

#include "views/editor/geometry/Slice.h"

#include <QAbstractListModel>

class WaveformEditorState;

// The editor's slices as list rows, one per slice in order. Rebuilt only when the slices
// themselves change; selection, playback and editing are read from the state when asked for.
class SliceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SelectedRole = Qt::UserRole + 1, // bool
        PlaySymbolRole,                  // QString: the play button's symbol
        EditingRole,                     // bool: its label is being edited
    };

    explicit SliceListModel(WaveformEditorState* state, QObject* parent = nullptr);

    const QList<Slice>& slices() const { return slices_; }
    const Slice* slice(int row) const;
    // The row of the slice with this index, or −1.
    int rowOf(int sliceIndex) const;
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    WaveformEditorState* state_;
    QList<Slice> slices_;
};
