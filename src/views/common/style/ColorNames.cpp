/*
 * Resolves colour names against one table and falls back to a muted text colour for names it does
 * not find. The template and library lookups first check their own list, then go through
 * namedColor(), which searches the whole table. The muted colours are taken from the application
 * palette at each call, so a stored result does not follow a later palette change.
 */
#include "views/common/style/ColorNames.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <utility>

namespace {

struct NamedColor {
    const char* name;
    QRgb rgb;
};

// Every named colour once. Two sets of names read it: templates know "black", library colours
// know "brown" and "gray".
constexpr std::array<NamedColor, 14> kColors{{
    {"blue", qRgb(0x1f, 0x6f, 0xeb)},
    {"purple", qRgb(0x9b, 0x4d, 0xd6)},
    {"orange", qRgb(0xf2, 0x8c, 0x1c)},
    {"red", qRgb(0xe0, 0x3e, 0x3e)},
    {"green", qRgb(0x2e, 0xb8, 0x4f)},
    {"yellow", qRgb(0xf2, 0xc4, 0x0f)},
    {"pink", qRgb(0xe8, 0x4a, 0x80)},
    {"cyan", qRgb(0x2a, 0xb3, 0xe0)},
    {"mint", qRgb(0x2c, 0xc9, 0xb5)},
    {"teal", qRgb(0x2a, 0x9d, 0xad)},
    {"indigo", qRgb(0x5a, 0x55, 0xd0)},
    {"black", qRgb(0x00, 0x00, 0x00)},
    {"brown", qRgb(0xa2, 0x84, 0x5e)},
    {"gray", qRgb(0x8e, 0x8e, 0x93)},
}};

// The list decides before the table does: "gray" is in the table, yet as a template colour it
// gives the secondary colour. A name added to a list needs a table entry as well, or it falls back
// too.
QColor lookUp(const QString& name, const QStringList& known)
{
    return known.contains(name) ? namedColor(name) : secondaryColor();
}

QColor textColorWithAlpha(int alpha)
{
    QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    color.setAlpha(alpha);
    return color;
}

} // namespace

const QStringList& templateColorNames()
{
    static const QStringList names{"blue", "purple", "orange", "red",  "green",  "yellow",
                                   "pink", "cyan",   "mint",   "teal", "indigo", "black"};
    return names;
}

QColor colorFromName(const QString& name)
{
    return lookUp(name, templateColorNames());
}

const QStringList& libraryColorNames()
{
    static const QStringList names{"blue", "purple", "orange", "red",    "green", "yellow", "pink",
                                   "cyan", "mint",   "teal",   "indigo", "brown", "gray"};
    return names;
}

QColor colorForName(const QString& name)
{
    return lookUp(name, libraryColorNames());
}

QColor namedColor(const QString& name)
{
    for (const NamedColor& entry : kColors) {
        if (name == QLatin1String(entry.name))
            return QColor(entry.rgb);
    }
    return secondaryColor();
}

// 140 of 255 is about 55 % opacity; the tertiary 80 is about 31 %.
QColor secondaryColor() { return textColorWithAlpha(140); }

QColor tertiaryColor() { return textColorWithAlpha(80); }

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
