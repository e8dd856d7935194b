#pragma once

#include <QString>

// Where, relative to the chosen card root, an export writes its files.
struct ExportDestination {
    enum class Kind { folder, project, squidBank, globalWavs, morphageneRoot };

    static ExportDestination folder(const QString& location) { return {Kind::folder, location, 0}; }
    static ExportDestination project(int number) { return {Kind::project, {}, number}; }
    static ExportDestination squidBank(int number) { return {Kind::squidBank, {}, number}; }
    static ExportDestination globalWavs() { return {Kind::globalWavs, {}, 0}; }
    static ExportDestination morphageneRoot() { return {Kind::morphageneRoot, {}, 0}; }

    // The folder the files go to; the root is not used for `folder`.
    QString resolve(const QString& root) const;

    Kind kind = Kind::morphageneRoot;
    QString location; // `folder` only
    int number = 0;   // `project` and `squidBank` only

    bool operator==(const ExportDestination&) const = default;
};
