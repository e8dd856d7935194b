#pragma once

#include "platform/InternedText.h"

#include <QList>
#include <QSet>
#include <QString>

#include <type_traits>
#include <utility>
#include <variant>

// One issue of one sample. Build with the static functions; inspect with kind() and as<T>().
struct ValidationIssue {
public:
    struct WrongSampleRate {
        double actual;
        double expected;
        bool operator==(const WrongSampleRate&) const = default;
    };
    struct WrongBitDepth {
        int actual;
        int expected;
        bool operator==(const WrongBitDepth&) const = default;
    };
    struct WrongChannelCount {
        int actual;
        int expected;
        bool operator==(const WrongChannelCount&) const = default;
    };
    struct TooLong {
        double duration;
        double maxDuration;
        bool isHardLimit;
        bool operator==(const TooLong&) const = default;
    };
    // The format held once for the process: a string here would make this the widest case, and
    // every issue of every sample as wide as it.
    struct WrongFormat {
        InternedText format; // as given, not lower-cased
        QSet<QString> expected;
        bool operator==(const WrongFormat&) const = default;
    };
    // Both texts in one list: two strings would make this the widest case, and every issue of
    // every sample as wide as it.
    struct InvalidFilename {
        InvalidFilename(const QString& filename, const QString& expected) : texts{filename, expected} {}
        const QString& filename() const { return texts.at(0); }
        const QString& expected() const { return texts.at(1); }
        QList<QString> texts;
        bool operator==(const InvalidFilename&) const = default;
    };
    struct NonZeroStart {
        float amplitude;
        bool operator==(const NonZeroStart&) const = default;
    };
    struct NonZeroEnd {
        float amplitude;
        bool operator==(const NonZeroEnd&) const = default;
    };
    struct Unreadable {
        QString error;
        bool operator==(const Unreadable&) const = default;
    };
    struct FileNotFound {
        bool operator==(const FileNotFound&) const = default;
    };

    // In the order of Value's alternatives.
    enum class Kind {
        wrongSampleRate,
        wrongBitDepth,
        wrongChannelCount,
        tooLong,
        wrongFormat,
        invalidFilename,
        nonZeroStart,
        nonZeroEnd,
        unreadable,
        fileNotFound,
    };

    using Value = std::variant<WrongSampleRate, WrongBitDepth, WrongChannelCount, TooLong,
                               WrongFormat, InvalidFilename, NonZeroStart, NonZeroEnd, Unreadable,
                               FileNotFound>;

    template <typename Case>
        requires std::is_constructible_v<Value, Case&&>
    ValidationIssue(Case&& value) : value_(std::forward<Case>(value)) {}

    static ValidationIssue wrongSampleRate(double actual, double expected);
    static ValidationIssue wrongBitDepth(int actual, int expected);
    static ValidationIssue wrongChannelCount(int actual, int expected);
    static ValidationIssue tooLong(double duration, double maxDuration, bool isHardLimit);
    static ValidationIssue wrongFormat(const QString& format, const QSet<QString>& expected);
    static ValidationIssue invalidFilename(const QString& filename, const QString& expected);
    static ValidationIssue nonZeroStart(float amplitude);
    static ValidationIssue nonZeroEnd(float amplitude);
    static ValidationIssue unreadable(const QString& error);
    // A file whose name is not valid UTF-8: no path here reaches it.
    static ValidationIssue unreadableName();
    static ValidationIssue fileNotFound();

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    template <typename Case>
    const Case* as() const { return std::get_if<Case>(&value_); }

    // Warnings are the edge levels and a soft duration limit; everything else is an error.
    bool isError() const;
    // Conversion cannot help a hard length limit, an unreadable or a missing file.
    bool isFixableByConversion() const;

    QString message() const;

    bool operator==(const ValidationIssue&) const = default;

private:
    Value value_;
};
