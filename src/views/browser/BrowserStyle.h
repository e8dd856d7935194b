#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// The browser's text styles, named colours and symbol images, shared by its rows, header and
// filter bar so that they match.
namespace BrowserStyle {

// The two smallest text styles and the title of an empty state.
QFont captionFont(const QFont& base);
QFont caption2Font(const QFont& base);
QFont calloutFont(const QFont& base);
QFont title2Font(const QFont& base);

QColor accent();
QColor primary();
// "green", "orange", "red", "blue", "gray".
QColor named(const char* name);
QColor withAlpha(QColor color, double alpha);

// A symbol drawn in a colour, kept once made: painting a row must not render images anew.
QPixmap symbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

} // namespace BrowserStyle
