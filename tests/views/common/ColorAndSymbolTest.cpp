/*
 * Checks the colour-name lookups and the icon drawing by their results: colours are held against
 * the secondary colour that unknown names get, and icons are rendered to images whose pixels are
 * counted or compared. The icon tests go from whether a symbol draws at all, through its exact
 * colour, size and pixel ratio, to a QIcon that has to match a reference icon. That reference is
 * itself built from SymbolIcons::pixmap, so the last test checks how sizes, modes and states are
 * served, not the shape of the drawing. QPixmap needs a running QGuiApplication, so one must exist
 * before the icon tests start.
 */
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include "model/rules/BuiltInModule.h"
#include "model/rules/CollectionRules.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

TEST(ColorNamesTest, KnownNamesAreDistinctColoursAndOthersTheSecondary)
{
    QSet<QRgb> seen;
    for (const QString& name : templateColorNames()) {
        const QColor color = colorFromName(name);
        EXPECT_NE(color, secondaryColor()) << name.toStdString();
        seen.insert(color.rgb());
    }
    // Two names with the same RGB value would collapse into one entry of the set and leave it
    // smaller than the list.
    EXPECT_EQ(seen.size(), templateColorNames().size());
    // Names match exactly: a capital letter or a leading space is enough to make a name unknown.
    for (const QString name : {"gray", "Blue", "", " blue"})
        EXPECT_EQ(colorFromName(name), secondaryColor()) << name.toStdString();

    // A library's colours share the table: the same name is the same colour.
    for (const QString& name : libraryColorNames()) {
        EXPECT_NE(colorForName(name), secondaryColor()) << name.toStdString();
        if (templateColorNames().contains(name)) {
            EXPECT_EQ(colorForName(name), colorFromName(name)) << name.toStdString();
        }
    }
    EXPECT_EQ(colorForName("black"), secondaryColor()) << "a template's colour, not a library's";
}

TEST(SymbolIconsTest, EveryMappedSymbolHasAnInstalledIcon)
{
    const QStringList names{"folder.fill", "waveform", "gear", "arrow.triangle.2.circlepath", "square.grid.2x2",
                            "arrow.triangle.2.circlepath.circle", "eye", "cpu", "square.dashed", "plus"};
    for (const QString& name : names) {
        ASSERT_TRUE(SymbolIcons::isKnown(name)) << name.toStdString();
        const QImage image = SymbolIcons::pixmap(name, QSize(24, 24), Qt::red).toImage();
        // Counts pixels with any opacity, soft edges included; more than 10 of the 576 in a 24x24
        // picture tell a drawing from a blank pixmap.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(painted, 10) << name.toStdString() << " drew nothing";
    }
}

TEST(SymbolIconsTest, MakerTilesAreOurOwnDrawingsInTheGivenColour)
{
    for (const BuiltInModule module : BuiltInModule::allCases()) {
        const QString icon = module.spec().iconName();
        if (!icon.startsWith("mfg-"))
            continue;
        EXPECT_TRUE(SymbolIcons::themeIconName(icon).isEmpty());
        const QImage image = SymbolIcons::pixmap(icon, QSize(32, 32), QColor(0, 0, 255)).toImage();
        // Three pixels in from the left edge and halfway down the 32-pixel tile, so the fill has
        // to reach that close to the edge in the plain, opaque colour.
        const QRgb centreLeft = image.pixel(3, 16);
        EXPECT_EQ(qAlpha(centreLeft), 255) << icon.toStdString();
        EXPECT_EQ(qBlue(centreLeft), 255);
        EXPECT_EQ(qRed(centreLeft), 0);
    }
}

TEST(SymbolIconsTest, ADrawingAskedAgainIsTheSameAndEachColourSizeAndRatioGetsItsOwn)
{
    struct Ask {
        QString name;
        QSize size;
        QColor color;
        qreal ratio;
    };
    // Each ask differs from the first in one respect: colour, size, ratio, then twice the name. A
    // pixmap reused without regard to colour, size or ratio would fail the checks in the first
    // loop.
    const QList<Ask> asks{{"gear", {24, 24}, Qt::red, 1},  {"gear", {24, 24}, Qt::blue, 1},
                          {"gear", {32, 32}, Qt::red, 1},  {"gear", {24, 24}, Qt::red, 2},
                          {"plus", {24, 24}, Qt::red, 1},  {"mfg-elektron", {24, 24}, Qt::red, 1}};
    QList<QImage> first;
    for (const Ask& ask : asks) {
        QPixmap drawn = SymbolIcons::pixmap(ask.name, ask.size, ask.color, ask.ratio);
        const QImage image = drawn.toImage();
        first.append(image);
        // The image is measured in device pixels: 24x24 at ratio 2 has to come out as 48x48.
        EXPECT_EQ(image.size(), ask.size * ask.ratio) << ask.name.toStdString();
        EXPECT_EQ(drawn.devicePixelRatio(), ask.ratio);
        // Partly transparent edge pixels are left out. An opaque pixel of another colour costs
        // 1000, more than all 576 pixels of a 24x24 picture could make up for.
        int inColour = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    inColour += QColor(image.pixel(x, y)) == ask.color ? 1 : -1000;
        EXPECT_GT(inColour, 0) << ask.name.toStdString() << " in " << ask.color.name().toStdString();
        // What a caller paints on its copy stays its own.
        drawn.fill(Qt::green);
    }
    // Asking in reverse order puts other requests between most first drawings and their repeats.
    // The images in the list were taken before the green fill, so a fill that reached a shared
    // pixmap would show here.
    for (qsizetype i = asks.size() - 1; i >= 0; --i) {
        const Ask& ask = asks[i];
        EXPECT_EQ(SymbolIcons::pixmap(ask.name, ask.size, ask.color, ask.ratio).toImage(), first[i])
            << ask.name.toStdString() << " asked again";
    }
}

// The icon draws each size when first asked for it; it must answer every request as an icon
// holding all its sizes from the start does.
TEST(SymbolIconsTest, AnIconDrawnAsAskedAnswersAsOneDrawnWhole)
{
    const QColor color(40, 90, 200);
    // The pixmaps are added for the normal mode and the off state alone, so QIcon derives the
    // other modes and states from them, and the icon under test has to arrive at the same results.
    QIcon whole;
    for (const int side : {16, 24, 32, 48, 64})
        whole.addPixmap(SymbolIcons::pixmap("gear", QSize(side, side), color));
    // Covers stored sizes, sizes between them, below the smallest and above the largest, oblong
    // ones and an empty one.
    const QList<QSize> sizes{{16, 16}, {20, 20}, {24, 24}, {12, 12}, {33, 33}, {64, 64}, {90, 90},
                             {40, 16}, {16, 40}, {0, 0}, {1, 1}, {47, 49}};
    const QList<QIcon::Mode> modes{QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    const auto describe = [](const QSize& size, int mode, int state, qreal ratio) {
        return QStringLiteral("%1x%2 mode %3 state %4 ratio %5")
            .arg(size.width())
            .arg(size.height())
            .arg(mode)
            .arg(state)
            .arg(ratio)
            .toStdString();
    };
    // Asked in an order that starts small and then jumps about, as a window's sizes come.
    for (const qreal ratio : {1.0, 2.0, 1.5, 3.0}) {
        // A new icon for each ratio, so that each round starts with one that has not yet been
        // asked for a size.
        const QIcon lazy = SymbolIcons::icon("gear", color);
        EXPECT_FALSE(lazy.isNull());
        for (const QIcon::Mode mode : modes) {
            for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                EXPECT_EQ(lazy.availableSizes(mode, state), whole.availableSizes(mode, state));
                for (const QSize& size : sizes) {
                    const std::string what = describe(size, mode, state, ratio);
                    EXPECT_EQ(lazy.actualSize(size, mode, state), whole.actualSize(size, mode, state)) << what;
                    const QPixmap got = lazy.pixmap(size, ratio, mode, state);
                    const QPixmap want = whole.pixmap(size, ratio, mode, state);
                    // Held against the reference and not the requested ratio, because QIcon may
                    // return a smaller pixmap than asked for, with a ratio to match.
                    EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio()) << what;
                    EXPECT_EQ(got.toImage(), want.toImage()) << what;

                    // Painted as a button or a row paints it, in a rectangle larger than the icon.
                    QImage lazyCanvas((size + QSize(6, 4)) * ratio, QImage::Format_ARGB32_Premultiplied);
                    lazyCanvas.setDevicePixelRatio(ratio);
                    lazyCanvas.fill(Qt::transparent);
                    QImage wholeCanvas = lazyCanvas;
                    // Leaves a margin of one unit on each side: for 16x16 the canvas is 22x20 and
                    // the rectangle 20x18 at (1, 1). Even the 0x0 case has a 6x4 canvas to paint
                    // on.
                    const QRect rect(QPoint(1, 1), size + QSize(4, 2));
                    {
                        // The inner scope ends the painter before the canvas is compared.
                        QPainter painter(&lazyCanvas);
                        lazy.paint(&painter, rect, Qt::AlignCenter, mode, state);
                    }
                    {
                        QPainter painter(&wholeCanvas);
                        whole.paint(&painter, rect, Qt::AlignCenter, mode, state);
                    }
                    EXPECT_EQ(lazyCanvas, wholeCanvas) << what << " painted";
                }
            }
        }
    }
}
