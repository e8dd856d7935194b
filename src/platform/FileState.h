#pragma once

#include <QString>

#include <optional>

struct stat;

// A regular file's size and modification time, as one stat call gives them: what tells whether
// something learnt from the file earlier still describes it.
struct FileState {
    qint64 size = 0;
    qint64 modifiedMs = 0; // since the epoch

    // Links followed; absent when the path names no regular file or cannot be read.
    static std::optional<FileState> of(const QString& path);
    // From a stat call's answer; absent unless it describes a regular file.
    static std::optional<FileState> from(const struct stat& info);

    bool operator==(const FileState&) const = default;
};
