/*
 * Carries a failure kind and two durations as a plain value. The constructor that takes a kind is
 * private, so callers go through the named factories, and only the too-long one passes durations.
 */
#pragma once

#include <QString>

// Failures the conversion itself raises; reader and writer failures keep their own texts.
class ConversionError {
public:
    enum class Kind { tooLong, bufferCreationFailed, converterCreationFailed, conversionFailed };

    static ConversionError tooLong(double duration, double maxDuration)
    {
        return ConversionError(Kind::tooLong, duration, maxDuration);
    }
    static ConversionError bufferCreationFailed() { return ConversionError(Kind::bufferCreationFailed); }
    static ConversionError converterCreationFailed()
    {
        return ConversionError(Kind::converterCreationFailed);
    }
    static ConversionError conversionFailed() { return ConversionError(Kind::conversionFailed); }

    Kind kind() const { return kind_; }
    double duration() const { return duration_; }
    double maxDuration() const { return maxDuration_; }
    QString description() const;

    // Compares the durations too: two too-long errors with different lengths are not equal.
    bool operator==(const ConversionError&) const = default;

private:
    explicit ConversionError(Kind kind, double duration = 0, double maxDuration = 0)
        : kind_(kind), duration_(duration), maxDuration_(maxDuration)
    {
    }

    Kind kind_;
    // In seconds, like the limit below; both stay 0 for the other kinds.
    double duration_;
    double maxDuration_;
};
