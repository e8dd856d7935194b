#pragma once

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Private copies of files handed in from outside, such as what a drop delivers, each in a
// folder of its own in the working folder: <working folder>/<UUID>/<its name>. The copies
// an owner holds are removed with it, that is once the work that read them has returned.
class TemporaryCopies {
public:
    TemporaryCopies() = default;
    TemporaryCopies(const TemporaryCopies&) = delete;
    TemporaryCopies& operator=(const TemporaryCopies&) = delete;
    ~TemporaryCopies();

    // A copy of the file; none when its name cannot be one path component or the copy fails,
    // which leaves nothing behind. The copy is the caller's until an owner takes it.
    static std::optional<QString> copyIn(const QString& file);
    // A file named `name` that holds `bytes`, or the failure (which leaves nothing behind). The
    // file is the caller's until an owner takes it.
    static std::variant<QString, FileError> writeIn(const QString& name, const QByteArray& bytes);

    // Takes a copy made by copyIn or writeIn.
    void add(const QString& copyPath);

private:
    QStringList folders_;
};
