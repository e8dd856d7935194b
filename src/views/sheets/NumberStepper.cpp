/*
 * Shows a label beside two buttons and reports a click as the wanted next value, without taking
 * that value on itself. The number and the text change only in setValue(), so the owner has to
 * call it in answer to stepped() for a step to show. setValue() emits nothing, so that answer
 * starts no loop.
 */
#include "views/sheets/NumberStepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

NumberStepper::NumberStepper(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    label_ = new QLabel(this);
    down_ = new QToolButton(this);
    down_->setText(QStringLiteral("\u2212"));
    down_->setAccessibleName(QStringLiteral("Decrement"));
    up_ = new QToolButton(this);
    up_->setText(QStringLiteral("+"));
    up_->setAccessibleName(QStringLiteral("Increment"));
    layout->addWidget(label_, 1);
    layout->addWidget(down_);
    layout->addWidget(up_);
    connect(down_, &QToolButton::clicked, this, &NumberStepper::stepDown);
    connect(up_, &QToolButton::clicked, this, &NumberStepper::stepUp);
}

void NumberStepper::setValue(int value, const QString& label)
{
    value_ = std::clamp(value, minimum_, maximum_);
    label_->setText(label);
    down_->setEnabled(value_ > minimum_);
    up_->setEnabled(value_ < maximum_);
}

QString NumberStepper::label() const { return label_->text(); }

void NumberStepper::stepBy(int delta)
{
    // With a range of 1 to 48 and value_ at 48, a step up clamps 49 back to 48 and nothing is
    // emitted.
    const int next = std::clamp(value_ + delta, minimum_, maximum_);
    if (next != value_)
        emit stepped(next);
}
