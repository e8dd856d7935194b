#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

// The sidebar's browse filter: the browser lists only the samples whose metadata carries a
// tag, has a rating or whose detected pitch is a note; or no filter. Values are equal when
// they are the same case with equal payloads (a tag and a pitch of the same text differ).
class BrowseFilter {
public:
    enum class Kind { none, tag, rating, pitch };

    BrowseFilter() = default;
    static BrowseFilter none() { return {}; }
    static BrowseFilter tag(const QString& tag) { return {Kind::tag, tag, 0}; }
    static BrowseFilter rating(qint64 rating) { return {Kind::rating, {}, rating}; }
    static BrowseFilter pitch(const QString& note) { return {Kind::pitch, note, 0}; }

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::none; }
    // The tag or the note; empty for the other cases.
    const QString& text() const { return text_; }
    // The rating; 0 for the other cases.
    qint64 ratingValue() const { return rating_; }

    bool operator==(const BrowseFilter& other) const = default;

private:
    BrowseFilter(Kind kind, const QString& text, qint64 rating) : kind_(kind), text_(text), rating_(rating) {}

    Kind kind_ = Kind::none;
    QString text_;
    qint64 rating_ = 0;
};

inline size_t qHash(const BrowseFilter& filter, size_t seed = 0)
{
    return qHashMulti(seed, int(filter.kind()), filter.text(), filter.ratingValue());
}
