#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class IconView;
class LineLimitedLabel;
class QLabel;

// The top of every inspector: a tinted symbol beside a title of at most two lines over a
// subtitle.
class InspectorHeader : public QWidget {
    Q_OBJECT
public:
    InspectorHeader(const QString& icon, const QColor& iconColor, const QString& title,
                    const QString& subtitle, QWidget* parent = nullptr);

    void setIcon(const QString& icon, const QColor& color);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

    QString icon() const;
    QColor iconColor() const;
    QString title() const;
    QString subtitle() const;
    LineLimitedLabel* titleLabel() const { return title_; }

private:
    IconView* icon_;
    LineLimitedLabel* title_;
    QLabel* subtitle_;
};
