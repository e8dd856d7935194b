/*
 * Hashes each path of a set once, at construction, into a list that copies share.
 */
#include "views/browser/filtering/HashedPaths.h"

#include "model/library/Sample.h"

HashedPaths::HashedPaths(QSet<QString> paths) : paths_(std::move(paths))
{
    auto hashed = std::make_shared<std::vector<Hashed>>();
    hashed->reserve(size_t(paths_.size()));
    for (const QString& path : std::as_const(paths_))
        hashed->push_back({Sample::urlHashOf(path), &path});
    hashed_ = std::move(hashed);
}

const std::vector<HashedPaths::Hashed>& HashedPaths::hashed() const
{
    // A default-constructed object has no list, so one static empty vector is returned.
    static const std::vector<Hashed> none;
    return hashed_ ? *hashed_ : none;
}
