#pragma once

#include <QUuid>

// Which editing state a file task belongs to: the sample and a generation raised whenever the
// pending edits are dropped or saved. A task whose token no longer matches must leave the
// editor's state alone.
struct EditToken {
    QUuid sampleID;
    quint64 generation = 0;

    bool operator==(const EditToken&) const = default;
};
