#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// Draws one icon (symbol or maker tile) filling the frame it is given, in its tint colour.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(const QString& name, QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const;
    // An invalid colour follows the palette's text colour.
    void setColor(const QColor& color);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor color_;
};
