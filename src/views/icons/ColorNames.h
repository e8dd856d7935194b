#pragma once

#include <QColor>
#include <QString>

// A template's or module's colour name as a display colour. The names are compared exactly
// (letter case counts); any other name gives the secondary colour.
QColor colorFromName(const QString& name);

// Muted foreground for captions and unknown colour names.
QColor secondaryColor();
// Fainter still: empty states and hints.
QColor tertiaryColor();
