#include "views/browser/BrowserStyle.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>

namespace BrowserStyle {

namespace {

QFont scaled(const QFont& base, double factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(1, int(base.pixelSize() * factor)));
    return font;
}

} // namespace

QFont captionFont(const QFont& base) { return textFont(TextStyle::caption, base); }
QFont caption2Font(const QFont& base) { return scaled(base, 0.77); }
QFont calloutFont(const QFont& base) { return scaled(base, 0.93); }

// The interface font's digits are already of equal width.
QFont title2Font(const QFont& base) { return textFont(TextStyle::title, base); }

QColor accent() { return QGuiApplication::palette().color(QPalette::Highlight); }
QColor primary() { return QGuiApplication::palette().color(QPalette::WindowText); }

QColor named(const char* name)
{
    if (qstrcmp(name, "gray") == 0)
        return QColor(0x8e, 0x8e, 0x93);
    return colorFromName(QLatin1String(name));
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QPixmap symbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = name + u'|' + QString::number(side) + u'|' + QString::number(color.rgba(), 16) + u'|'
                        + QString::number(devicePixelRatio);
    auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    if (cache.size() > 512)
        cache.clear();
    const QPixmap made = SymbolIcons::pixmap(name, QSize(side, side), color, devicePixelRatio);
    cache.insert(key, made);
    return made;
}

} // namespace BrowserStyle
