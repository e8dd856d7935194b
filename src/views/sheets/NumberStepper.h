#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// A label with "−" and "+" buttons that step a whole number within a range; the owner gives
// the label text for each value and receives every step.
class NumberStepper : public QWidget {
    Q_OBJECT
public:
    NumberStepper(int minimum, int maximum, QWidget* parent = nullptr);

    void setValue(int value, const QString& label);
    int value() const { return value_; }
    QString label() const;
    void stepDown() { stepBy(-1); }
    void stepUp() { stepBy(1); }
    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

signals:
    void stepped(int value);

private:
    void stepBy(int delta);

    int minimum_;
    int maximum_;
    int value_;
    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
};
