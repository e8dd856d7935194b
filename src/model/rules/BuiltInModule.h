#pragma once

#include <QList>
#include <QString>

#include <optional>

class CollectionSpec;

// One of the ten instruments whose rules are built in. The raw value is the case name and is
// what gets stored; the declaration order is the order of allCases().
class BuiltInModule {
public:
    enum Value {
        multigrain,
        morphagene,
        squidSalmple,
        ericaSampleDrum,
        radioMusic,
        rample,
        blackbox,
        octatrack,
        digitakt,
        generic,
    };

    constexpr BuiltInModule(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Exact, case-sensitive match of a raw value.
    static std::optional<BuiltInModule> fromRawValue(const QString& raw);
    static const QList<BuiltInModule>& allCases();

    // The module's stateless rules object; the same one on every call.
    const CollectionSpec& spec() const;

    constexpr bool operator==(const BuiltInModule&) const = default;

private:
    Value value_;
};

size_t qHash(BuiltInModule module, size_t seed = 0);
