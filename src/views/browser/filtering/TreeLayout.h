#pragma once

#include "views/browser/filtering/SampleKeyTable.h"

#include <memory>

// A tree as its key table lays it out: the table, and what the narrowing kept of it (none for
// the library's own tree). No table: the rows are made from the nodes.
struct TreeLayout {
    const SampleKeyTable* table = nullptr;
    std::shared_ptr<const SampleKeyTable::Kept> kept;
};
