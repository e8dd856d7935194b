#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// A label at the left edge and its value at the right edge; the value in medium weight, in
// its colour or the primary one.
class StatRow : public QWidget {
    Q_OBJECT
public:
    StatRow(const QString& label, const QString& value, std::optional<QColor> color = std::nullopt,
            QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString& value);
    // The colour the value is drawn in.
    QColor valueColor() const;

private:
    QLabel* label_;
    QLabel* value_;
};
