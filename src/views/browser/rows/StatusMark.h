#pragma once

#include <QColor>
#include <QString>

class Sample;

// The status mark of a sample row: ignored, still being analysed (a spinner), or the verdict
// as a coloured symbol. In a highlighted row every symbol is white; the spinner is unchanged.
struct StatusMark {
    bool spinner = false;
    QString symbol;
    QColor color;
};

StatusMark statusMark(const Sample& sample, bool isSelected);
