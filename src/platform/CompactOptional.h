#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

// An optional number in the number's own width, for records held by the hundred thousand, where
// std::optional's flag and padding double a field. One value of the type stands for "absent":
// the lowest integer (no size, count or depth takes it), or for floating point a signalling NaN
// with a payload no arithmetic produces (NaN values themselves are kept). Compares exactly as
// the std::optional it holds.
template <typename T>
class CompactOptional {
    static_assert(std::is_integral_v<T> || std::is_same_v<T, float> || std::is_same_v<T, double>);

public:
    using value_type = T;

    CompactOptional() = default;
    CompactOptional(std::nullopt_t) {}
    CompactOptional(T value) : stored_(value) {}
    CompactOptional(const std::optional<T>& value) : stored_(value ? *value : absent()) {}

    std::optional<T> get() const
    {
        if (isAbsent(stored_))
            return std::nullopt;
        return stored_;
    }
    operator std::optional<T>() const { return get(); }

    // Read as a std::optional is (the value by copy).
    bool has_value() const { return !isAbsent(stored_); }
    explicit operator bool() const { return has_value(); }
    T operator*() const { return stored_; }
    T value_or(T otherwise) const { return has_value() ? stored_ : otherwise; }
    void reset() { stored_ = absent(); }

    bool operator==(const std::optional<T>& other) const { return get() == other; }
    bool operator==(const CompactOptional& other) const { return get() == other.get(); }
    bool operator==(T other) const { return get() == other; }

private:
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

    static constexpr Bits absentBits()
    {
        if constexpr (std::is_same_v<T, double>)
            return 0x7ff4c0de0000a5e1ULL;
        else
            return 0x7fa5c0deU;
    }
    static constexpr T absent()
    {
        if constexpr (std::is_integral_v<T>)
            return std::numeric_limits<T>::min();
        else
            return std::bit_cast<T>(absentBits());
    }
    static bool isAbsent(T value)
    {
        if constexpr (std::is_integral_v<T>)
            return value == absent();
        else
            return std::bit_cast<Bits>(value) == absentBits();
    }

    T stored_ = absent();
};
