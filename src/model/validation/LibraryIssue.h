/*
 * Represents a folder-structure problem as a variant with one small struct per case, so an issue
 * carries just the numbers or texts its message needs. The static functions fill a case struct,
 * which the converting constructor stores in value_; kind(), as<T>(), isLimitIssue(), message()
 * and equality all read that one member. Nothing here checks the numbers: whoever builds an issue
 * has already decided that it is one.
 */
#pragma once

#include <QString>

#include <type_traits>
#include <utility>
#include <variant>

// One issue of a collection's folder structure. Build with the static functions; inspect with
// kind() and as<T>().
struct LibraryIssue {
public:
    struct TooManyGlobalWavs {
        int count;
        int max;
        bool operator==(const TooManyGlobalWavs&) const = default;
    };
    struct TooManyProjectWavs {
        int project;
        int count;
        int max;
        bool operator==(const TooManyProjectWavs&) const = default;
    };
    struct TooManyProjects {
        int count;
        int max;
        bool operator==(const TooManyProjects&) const = default;
    };
    struct TooManyReels {
        int count;
        int max;
        bool operator==(const TooManyReels&) const = default;
    };
    struct TooManyBanks {
        int count;
        int max;
        bool operator==(const TooManyBanks&) const = default;
    };
    struct TooManyFolders {
        int count;
        int max;
        bool operator==(const TooManyFolders&) const = default;
    };
    struct TooManyFilesPerFolder {
        QString folder;
        int count;
        int max;
        bool operator==(const TooManyFilesPerFolder&) const = default;
    };
    struct TooManyFilesTotal {
        int count;
        int max;
        bool operator==(const TooManyFilesTotal&) const = default;
    };
    struct InvalidProjectName {
        QString name;
        bool operator==(const InvalidProjectName&) const = default;
    };
    struct InvalidReelName {
        QString name;
        // Free text that message() prints after "expected"; it is not compared with name here.
        QString expected;
        bool operator==(const InvalidReelName&) const = default;
    };
    struct NestedTooDeep {
        QString path;
        bool operator==(const NestedTooDeep&) const = default;
    };
    struct InvalidSamplesInFolder {
        QString folder;
        int count;
        bool operator==(const InvalidSamplesInFolder&) const = default;
    };
    // Carries no data, so any two of these are equal.
    struct MixedContent {
        bool operator==(const MixedContent&) const = default;
    };

    // In the order of Value's alternatives.
    enum class Kind {
        tooManyGlobalWavs,
        tooManyProjectWavs,
        tooManyProjects,
        tooManyReels,
        tooManyBanks,
        tooManyFolders,
        tooManyFilesPerFolder,
        // isLimitIssue() compares against this enumerator, so limit cases stay at or above it and
        // the other cases below. A new limit case goes before it here and at the same place in
        // Value.
        tooManyFilesTotal,
        invalidProjectName,
        invalidReelName,
        nestedTooDeep,
        invalidSamplesInFolder,
        mixedContent,
    };

    using Value = std::variant<TooManyGlobalWavs, TooManyProjectWavs, TooManyProjects, TooManyReels,
                               TooManyBanks, TooManyFolders, TooManyFilesPerFolder, TooManyFilesTotal,
                               InvalidProjectName, InvalidReelName, NestedTooDeep,
                               InvalidSamplesInFolder, MixedContent>;

    // Not explicit, so the static functions can return a bare case struct. The constraint keeps
    // this forwarding constructor from taking a non-const LibraryIssue that is being copied, for
    // which it would otherwise match better than the copy constructor.
    template <typename Case>
        requires std::is_constructible_v<Value, Case&&>
    LibraryIssue(Case&& value) : value_(std::forward<Case>(value)) {}

    static LibraryIssue tooManyGlobalWavs(int count, int max) { return TooManyGlobalWavs{count, max}; }
    // The three ints are placed by position, so swapping two of them here or at a caller still
    // compiles and yields a wrong message.
    static LibraryIssue tooManyProjectWavs(int project, int count, int max)
    {
        return TooManyProjectWavs{project, count, max};
    }
    static LibraryIssue tooManyProjects(int count, int max) { return TooManyProjects{count, max}; }
    static LibraryIssue tooManyReels(int count, int max) { return TooManyReels{count, max}; }
    static LibraryIssue tooManyBanks(int count, int max) { return TooManyBanks{count, max}; }
    static LibraryIssue tooManyFolders(int count, int max) { return TooManyFolders{count, max}; }
    static LibraryIssue tooManyFilesPerFolder(const QString& folder, int count, int max)
    {
        return TooManyFilesPerFolder{folder, count, max};
    }
    static LibraryIssue tooManyFilesTotal(int count, int max) { return TooManyFilesTotal{count, max}; }
    static LibraryIssue invalidProjectName(const QString& name) { return InvalidProjectName{name}; }
    static LibraryIssue invalidReelName(const QString& name, const QString& expected)
    {
        return InvalidReelName{name, expected};
    }
    static LibraryIssue nestedTooDeep(const QString& path) { return NestedTooDeep{path}; }
    static LibraryIssue invalidSamplesInFolder(const QString& folder, int count)
    {
        return InvalidSamplesInFolder{folder, count};
    }
    static LibraryIssue mixedContent() { return MixedContent{}; }

    // The variant's index is the enum's value: a held TooManyGlobalWavs gives 0, an
    // InvalidProjectName 8. Reordering only one of the two lists would mislabel issues without a
    // compile error.
    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // Null when another case is held. The pointer leads into this issue and must not outlive it or
    // an assignment to it.
    template <typename Case>
    const Case* as() const { return std::get_if<Case>(&value_); }

    // The "too many" cases; naming, nesting and content issues are not limits.
    bool isLimitIssue() const { return kind() <= Kind::tooManyFilesTotal; }

    QString message() const;

    bool operator==(const LibraryIssue&) const = default;

private:
    Value value_;
};
