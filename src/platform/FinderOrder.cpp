#include "platform/FinderOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

const QCollator& collator()
{
    // The C locale ignores numeric mode, so the locale is named explicitly; a collator is not
    // safe to share between threads.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// The collator's order of the printable ASCII characters, read from the collator itself. Such a
// character stands for one weight, a letter for the same weight in either case, and a run of
// digits for its value; names of these characters then order as their weights do, which is
// what the plain keys spell out. Unusable (every name goes to the collator) if the collator
// orders them some other way.
struct PlainOrder {
    std::array<quint8, 128> rank{};
    bool usable = false;
};

constexpr char16_t firstPlain = 0x20;
constexpr char16_t lastPlain = 0x7e;
constexpr qsizetype longestNumber = 250;

PlainOrder makePlainOrder()
{
    QStringList characters;
    for (char16_t c = firstPlain; c <= lastPlain; ++c)
        characters.append(QString(QChar(c)));
    std::stable_sort(characters.begin(), characters.end(), finderLess);
    PlainOrder order;
    quint8 rank = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (i == 0 || finderCompare(characters.at(i - 1), characters.at(i)) != 0)
            ++rank;
        order.rank[characters.at(i).at(0).unicode()] = rank;
    }
    bool usable = true;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        usable = usable && order.rank[c] == order.rank[c - u'a' + u'A'];
    // The digits' weights must be next to each other: a number's key takes the place of the first.
    const quint8 zero = order.rank[u'0'];
    for (char16_t c = u'0'; c <= u'9'; ++c)
        usable = usable && order.rank[c] == zero + (c - u'0');
    for (char16_t c = firstPlain; c <= lastPlain; ++c)
        if (c < u'0' || c > u'9')
            usable = usable && (order.rank[c] < zero || order.rank[c] > zero + 9);
    order.usable = usable;
    return order;
}

const PlainOrder& plainOrder()
{
    static const PlainOrder order = makePlainOrder();
    return order;
}

} // namespace

int finderCompare(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

QCollatorSortKey finderSortKey(const QString& name)
{
    return collator().sortKey(name);
}

bool appendFinderPlainKey(QStringView name, QByteArray& keys)
{
    const PlainOrder& order = plainOrder();
    if (!order.usable)
        return false;
    const qsizetype start = keys.size();
    const char16_t* c = name.utf16();
    const char16_t* const end = c + name.size();
    while (c != end) {
        if (*c < firstPlain || *c > lastPlain) {
            keys.truncate(start);
            return false;
        }
        if (*c < u'0' || *c > u'9') {
            keys.append(char(order.rank[*c]));
            ++c;
            continue;
        }
        // A number: its length without leading zeros, then its digits.
        while (c != end && *c == u'0')
            ++c;
        const char16_t* digits = c;
        while (c != end && *c >= u'0' && *c <= u'9')
            ++c;
        if (c - digits > longestNumber) {
            keys.truncate(start);
            return false;
        }
        keys.append(char(order.rank[u'0']));
        keys.append(char(c - digits));
        for (; digits != c; ++digits)
            keys.append(char(*digits - u'0'));
    }
    return true;
}

std::vector<size_t> finderOrder(size_t count, const std::function<const QString&(size_t)>& nameAt)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    QByteArray keys;
    std::vector<qsizetype> ends;
    ends.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (!appendFinderPlainKey(nameAt(i), keys))
            break;
        ends.push_back(keys.size());
    }
    if (ends.size() == count) {
        auto key = [&](size_t i) {
            const qsizetype begin = i == 0 ? 0 : ends[i - 1];
            return std::string_view(keys.constData() + begin, size_t(ends[i] - begin));
        };
        // Compared as unsigned bytes, a key before the longer ones it begins.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const std::string_view x = key(a), y = key(b);
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
                return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
            });
        });
        return order;
    }
    std::vector<QCollatorSortKey> collated;
    collated.reserve(count);
    for (size_t i = 0; i < count; ++i)
        collated.push_back(finderSortKey(nameAt(i)));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return collated[a].compare(collated[b]) < 0; });
    return order;
}
