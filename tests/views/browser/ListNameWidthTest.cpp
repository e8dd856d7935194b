#include "views/browser/rows/BrowserRowDelegate.h"
#include "views/browser/rows/ListNameWidth.h"
#include "views/browser/rows/RowLayout.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

struct Named {
    QString name;
    int depth = 0;
};

// What every row measured as drawn would give: the widest name with its badge and indent.
int measuredWidest(const QList<BrowserRow>& rows, const QFont& font)
{
    int widest = 0;
    for (const BrowserRow& row : rows)
        widest = std::max(widest, row.depth * RowLayout::indentStep + BrowserRowDelegate::sampleNameNeed(font, *row.sample()));
    return widest;
}

} // namespace

// The estimate only picks which names to measure: the answer is the widest as drawn, whatever
// the script, and whichever row's indent makes it so.
TEST(ListNameWidth, IsTheWidestRowAsDrawn)
{
    QList<Named> nearlyAlike;
    for (int i = 1; i <= 60; ++i)
        nearlyAlike.append({QStringLiteral("Kick %1").arg(i, 3, 10, QChar(u'0'))});
    nearlyAlike.append({QStringLiteral("Kick 061 W")});
    const struct {
        const char* what;
        QList<Named> names;
    } cases[] = {
        {"scripts and marks", {{"iiiiiiiiiiiiiiiiiiii"}, {"WWWWWWWW"}, {QString::fromUtf8("鼓声采样循环")},
                               {QString::fromUtf8("🥁 Loop 🥁🥁")}, {QString::fromUtf8("Cafe\u0301 Cafe\u0301")},
                               {"AVAVAVAVAV"}}},
        {"a deep short name", {{"Long Name At The Top"}, {"Hat", 9}}},
        {"many nearly alike", nearlyAlike},
    };
    const QFont font = QApplication::font();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        std::vector<SamplePtr> samples;
        QList<BrowserRow> rows;
        samples.reserve(size_t(each.names.size()));
        for (const Named& named : each.names) {
            samples.push_back(Sample::create("/lib/" + named.name + ".wav"));
            rows.append(BrowserRow{nullptr, &samples.back(), named.depth, -1});
        }
        ListNameWidth width;
        EXPECT_EQ(width.widest(rows, font), measuredWidest(rows, font));
        // Measured again only once told of a change, or in another font.
        const int before = measuredWidest(rows, font);
        rows.removeIf([&](const BrowserRow& row) {
            return row.depth * RowLayout::indentStep + BrowserRowDelegate::sampleNameNeed(font, *row.sample()) == before;
        });
        EXPECT_EQ(width.widest(rows, font), before);
        width.invalidate();
        EXPECT_EQ(width.widest(rows, font), measuredWidest(rows, font));
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * 2);
        EXPECT_EQ(width.widest(rows, larger), measuredWidest(rows, larger));
    }
    EXPECT_EQ(ListNameWidth().widest({}, font), 0);
}
