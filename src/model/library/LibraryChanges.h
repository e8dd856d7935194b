#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QUuid>

// What changed in one library over a turn of the event loop, told once for all of it: its
// samples by row of the library's list (ascending, each once) and id, and the nodes of its
// tree by id, each with the fields that changed. A view over many samples reads the rows; one
// that shows a few samples looks for their ids.
struct LibraryChanges {
    enum class Field : quint8 {
        location = 1 << 0,   // name and path
        analysis = 1 << 1,   // format, length, size, cue points, levels, pitch, content
        validation = 1 << 2, // the verdict and the status it gives
        metadata = 1 << 3,
        ignored = 1 << 4,
        treeShape = 1 << 5,  // a folder's children, a node's sample
    };
    using Fields = QFlags<Field>;

    struct SampleChange {
        int row;
        QUuid id;
        Fields fields;
    };
    struct NodeChange {
        QString id;
        Fields fields;
    };

    QList<SampleChange> samples;
    QList<NodeChange> nodes;

    bool isEmpty() const { return samples.isEmpty() && nodes.isEmpty(); }
    // Every field any sample of the batch changed.
    Fields sampleFields() const
    {
        Fields all;
        for (const SampleChange& change : samples)
            all |= change.fields;
        return all;
    }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LibraryChanges::Fields)
