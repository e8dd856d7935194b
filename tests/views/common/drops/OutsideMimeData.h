#pragma once

#include <QMimeData>
#include <QUrl>

// Another program's drag as the window system hands it to the window: the formats it offers,
// and the bytes of one each time they are asked for, counted (each is a transfer from that
// program).
class OutsideMimeData : public QMimeData {
public:
    explicit OutsideMimeData(const QStringList& files)
    {
        for (const QString& file : files)
            uris_ += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
    }
    int reads() const { return reads_; }

    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        if (!hasFormat(format))
            return {};
        ++reads_;
        return uris_;
    }

private:
    QByteArray uris_;
    mutable int reads_ = 0;
};
