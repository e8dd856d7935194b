#pragma once

#include <QList>

#include <algorithm>
#include <memory>

// Whether two lists of shared objects hold the same objects by id, in the same order; a null
// entry matches only a null entry. Observable lists notify only when this is false.
template <typename T>
bool sameIds(const QList<std::shared_ptr<T>>& a, const QList<std::shared_ptr<T>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x && y ? x->id() == y->id() : x == y;
    });
}
