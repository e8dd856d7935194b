/*
 * Lays out a label and its value at the two ends of one row, both as MeasuredLabels, and lets the
 * value's text be replaced later.
 */
#include "views/inspector/blocks/StatRow.h"

#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/MeasuredLabel.h"

#include <QHBoxLayout>

StatRow::StatRow(const QString& label, const QString& value, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
{
    label_ = new MeasuredLabel(label, this);
    label_->setObjectName(QStringLiteral("statLabel"));
    setTextStyle(label_, TextStyle::callout);
    setTextColor(label_, secondaryColor());

    value_ = new MeasuredLabel(value, this);
    value_->setObjectName(QStringLiteral("statValue"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(value_, TextStyle::callout, QFont::Medium);
    // Without a colour the value keeps the colour of its palette.
    if (color)
        setTextColor(value_, *color);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_);
    // The stretch takes up the spare width, which pushes the value to the right edge.
    row->addStretch(1);
    row->addWidget(value_);
}

QString StatRow::label() const { return label_->text(); }
QString StatRow::value() const { return value_->text(); }
void StatRow::setValue(const QString& value) { value_->setText(value); }
// Read from the palette, so it gives an answer whether or not a colour was passed in.
QColor StatRow::valueColor() const { return value_->palette().color(QPalette::WindowText); }
