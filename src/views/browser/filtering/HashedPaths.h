#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// A set of paths with each path's hash as a sample keeps its own (Sample::urlHashOf), taken where
// the set is made: a store's answer is hashed on its worker, and looking its paths up in a key
// table on the main thread hashes nothing. The paths never change once made, so the hashes' links
// to them hold for every copy.
class HashedPaths {
public:
    struct Hashed {
        quint32 hash;
        const QString* path; // into paths()
    };

    HashedPaths() = default;
    explicit HashedPaths(QSet<QString> paths);

    const QSet<QString>& paths() const { return paths_; }
    bool isEmpty() const { return paths_.isEmpty(); }
    bool contains(const QString& path) const { return paths_.contains(path); }
    // One for each path, in no particular order.
    const std::vector<Hashed>& hashed() const;

private:
    QSet<QString> paths_;
    std::shared_ptr<const std::vector<Hashed>> hashed_;
};
