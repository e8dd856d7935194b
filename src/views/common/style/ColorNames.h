#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The colours a template can be given, in the order its editor lists them.
const QStringList& templateColorNames();
// A template's or module's colour name as a display colour: one of templateColorNames()
// (exactly: letter case counts), else the secondary colour.
QColor colorFromName(const QString& name);

// The colours a library can be given, in the order its colour menu lists them.
const QStringList& libraryColorNames();
// A library's colour name as a display colour: one of libraryColorNames() (exactly), else the
// secondary colour.
QColor colorForName(const QString& name);

// Any colour of the table by its name, whichever set knows it ("gray", "black", …: the views'
// own status and warning colours); any other name gives the secondary colour.
QColor namedColor(const QString& name);

// Muted foreground for captions and unknown colour names.
QColor secondaryColor();
// Fainter still: empty states and hints.
QColor tertiaryColor();

// The colour at `opacity` times its own opacity (the named colours' "at 30 %").
QColor withOpacity(QColor color, double opacity);
