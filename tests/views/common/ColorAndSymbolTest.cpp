#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include "model/rules/BuiltInModule.h"
#include "model/rules/CollectionRules.h"

#include <QImage>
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
    EXPECT_EQ(seen.size(), templateColorNames().size());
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
    const QList<Ask> asks{{"gear", {24, 24}, Qt::red, 1},  {"gear", {24, 24}, Qt::blue, 1},
                          {"gear", {32, 32}, Qt::red, 1},  {"gear", {24, 24}, Qt::red, 2},
                          {"plus", {24, 24}, Qt::red, 1},  {"mfg-elektron", {24, 24}, Qt::red, 1}};
    QList<QImage> first;
    for (const Ask& ask : asks) {
        QPixmap drawn = SymbolIcons::pixmap(ask.name, ask.size, ask.color, ask.ratio);
        const QImage image = drawn.toImage();
        first.append(image);
        EXPECT_EQ(image.size(), ask.size * ask.ratio) << ask.name.toStdString();
        EXPECT_EQ(drawn.devicePixelRatio(), ask.ratio);
        int inColour = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    inColour += QColor(image.pixel(x, y)) == ask.color ? 1 : -1000;
        EXPECT_GT(inColour, 0) << ask.name.toStdString() << " in " << ask.color.name().toStdString();
        // What a caller paints on its copy stays its own.
        drawn.fill(Qt::green);
    }
    for (qsizetype i = asks.size() - 1; i >= 0; --i) {
        const Ask& ask = asks[i];
        EXPECT_EQ(SymbolIcons::pixmap(ask.name, ask.size, ask.color, ask.ratio).toImage(), first[i])
            << ask.name.toStdString() << " asked again";
    }
}
