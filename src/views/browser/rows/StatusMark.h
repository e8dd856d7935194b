#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRect;
class Sample;

// The status mark of a sample row: ignored, still being analysed (a spinner), or the verdict
// as a coloured symbol. In a highlighted row every symbol is white; the spinner is unchanged.
struct StatusMark {
    bool spinner = false;
    QString symbol;
    QColor color;
};

StatusMark statusMark(const Sample& sample, bool isSelected);

// The spinner at half the standard size, centred in `rect`: an arc of 270 degrees starting
// `phase` degrees clockwise from three o'clock.
void paintSpinner(QPainter* painter, const QRect& rect, const QColor& color, int phase);
