#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Every icon the views draw comes from here. A symbol name ("folder.fill", "waveform", …)
// maps to a monochrome icon of the Adwaita theme; a name beginning with "mfg-" is one of our
// own maker tiles. Both are drawn as masks in the colour the caller gives.
namespace SymbolIcons {

// Makes the theme the icons come from the one every lookup uses. Called before the first theme
// lookup, it spares a lookup made under the system's theme and redone once the theme changes.
void useIconTheme();

// The theme icon drawn for a symbol name; empty for an "mfg-" name or an unknown symbol.
QString themeIconName(const QString& symbol);
// True when the name is one we can draw (known symbol or any "mfg-" tile).
bool isKnown(const QString& name);

// The icon filling size (aspect kept, centred), tinted with color.
QPixmap pixmap(const QString& name, const QSize& size, const QColor& color,
               qreal devicePixelRatio = 1.0);
// For buttons, list rows and menus.
QIcon icon(const QString& name, const QColor& color);
// Tinted with the palette's text colour.
QIcon icon(const QString& name);

} // namespace SymbolIcons
