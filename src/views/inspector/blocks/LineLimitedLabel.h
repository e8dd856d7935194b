#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

// Text wrapped to the width it is given and cut to at most `maxLines` lines; the last line
// shown ends in an ellipsis when text is left over. Long words (paths, file names) wrap
// anywhere rather than widening the column.
class LineLimitedLabel : public QWidget {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The lines as drawn at the given width.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList layOut(int width) const;

    int maxLines_;
    QString text_;
    mutable QHash<int, QStringList> linesByWidth_;
};
