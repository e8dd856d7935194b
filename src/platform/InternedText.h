#pragma once

#include <QString>

#include <optional>

// An optional text drawn from a small set (note names, file extensions, library folders), for
// records held by the hundred thousand: one pointer to the process's single copy of the text,
// where std::optional<QString> takes four words. Reads and compares as the std::optional<QString>
// it stands for; a null text and an empty one stay apart, as they would there.
class InternedText {
public:
    InternedText() = default;
    InternedText(std::nullopt_t) {}
    InternedText(const QString& text) : text_(intern(text)) {}
    InternedText(const char* text) : text_(intern(QString::fromUtf8(text))) {}
    InternedText(const std::optional<QString>& text) : text_(text ? intern(*text) : nullptr) {}

    std::optional<QString> get() const
    {
        if (!text_)
            return std::nullopt;
        return *text_;
    }
    operator std::optional<QString>() const { return get(); }

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const QString& operator*() const { return *text_; }
    const QString* operator->() const { return text_; }
    QString value_or(const QString& otherwise) const { return text_ ? *text_ : otherwise; }
    void reset() { text_ = nullptr; }

    bool operator==(const InternedText& other) const
    {
        return text_ == other.text_ || (text_ && other.text_ && *text_ == *other.text_);
    }
    bool operator==(const std::optional<QString>& other) const { return get() == other; }
    bool operator==(const QString& other) const { return text_ && *text_ == other; }
    bool operator==(const char* other) const { return text_ && *text_ == QString::fromUtf8(other); }

private:
    // The process's copy of that text; it lives as long as the process.
    static const QString* intern(const QString& text);

    const QString* text_ = nullptr;
};
