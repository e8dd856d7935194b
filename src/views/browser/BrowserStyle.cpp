/*
 * Maps the browser's fonts and colours onto the shared text styles, colour names and application
 * palette, and keeps rendered symbols in a cache. The palette is read at each call, so a changed
 * one takes effect at the next call.
 */
#include "views/browser/BrowserStyle.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>

namespace BrowserStyle {

QFont captionFont(const QFont& base) { return textFont(TextStyle::caption, base); }
QFont caption2Font(const QFont& base) { return textFont(TextStyle::caption2, base); }
QFont calloutFont(const QFont& base) { return textFont(TextStyle::callout, base); }

// The interface font's digits are already of equal width.
QFont title2Font(const QFont& base) { return textFont(TextStyle::title, base); }

QColor accent() { return QGuiApplication::palette().color(QPalette::Highlight); }
QColor primary() { return QGuiApplication::palette().color(QPalette::WindowText); }

QColor named(const char* name) { return namedColor(QLatin1String(name)); }

QColor withAlpha(QColor color, double alpha) { return withOpacity(color, alpha); }

QPixmap symbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    // No lock guards the cache, so calls belong on the GUI thread, as QPixmap's do.
    static QHash<QString, QPixmap> cache;
    // Alpha counts too, through rgba(): opaque red at side 16 and ratio 2 ends the key in
    // "|16|ffff0000|2".
    const QString key = name + u'|' + QString::number(side) + u'|' + QString::number(color.rgba(), 16) + u'|'
                        + QString::number(devicePixelRatio);
    auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    // Bounds the memory at 513 images. Pixmaps share their data by count, so those already handed
    // out survive the clearing.
    if (cache.size() > 512)
        cache.clear();
    const QPixmap made = SymbolIcons::pixmap(name, QSize(side, side), color, devicePixelRatio);
    cache.insert(key, made);
    return made;
}

} // namespace BrowserStyle
