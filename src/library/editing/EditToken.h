#pragma once

#include <QtGlobal>

// Which editing state a file task belongs to: a generation raised whenever the pending edits are
// dropped or saved, and when another file is edited. A task whose token no longer matches must
// leave the editor's state alone.
struct EditToken {
    quint64 generation = 0;

    bool operator==(const EditToken&) const = default;
};
