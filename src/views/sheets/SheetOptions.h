#pragma once

#include <QObject>

// The options the copy and export sheets both offer: convert what the module cannot play,
// truncate what is too long (only while converting), overwrite files already there.
// Main thread only.
class SheetOptions : public QObject {
    Q_OBJECT
public:
    // The sheets start with truncation on or off as each of them offers it.
    explicit SheetOptions(bool truncateLongSamples, QObject* parent = nullptr);

    bool convertIfNeeded() const { return convertIfNeeded_; }
    bool truncateLongSamples() const { return truncateLongSamples_; }
    bool overwriteExisting() const { return overwriteExisting_; }
    // Truncating is part of converting.
    bool isTruncateEnabled() const { return convertIfNeeded_; }

    void setConvertIfNeeded(bool value);
    void setTruncateLongSamples(bool value);
    void setOverwriteExisting(bool value);

signals:
    void changed();

private:
    void set(bool& field, bool value);

    bool convertIfNeeded_ = true;
    bool truncateLongSamples_;
    bool overwriteExisting_ = false;
};
