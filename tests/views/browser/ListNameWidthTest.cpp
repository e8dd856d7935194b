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
        const auto measureAll = [&](ListNameWidth& width, const QFont& in) {
            EXPECT_TRUE(width.measure(rows, in, rows.size()));
            return width.widest();
        };
        ListNameWidth width;
        EXPECT_EQ(measureAll(width, font), measuredWidest(rows, font));

        // Told of a change, it goes through the rows again, a slice at a time, keeping what the
        // last whole pass found meanwhile; another font starts it again too.
        const int before = measuredWidest(rows, font);
        rows.removeIf([&](const BrowserRow& row) {
            return row.depth * RowLayout::indentStep + BrowserRowDelegate::sampleNameNeed(font, *row.sample()) == before;
        });
        EXPECT_EQ(measureAll(width, font), before);
        width.invalidate();
        int slices = 1;
        for (; !width.measure(rows, font, 2); ++slices)
            EXPECT_EQ(width.widest(), before);
        EXPECT_EQ(slices, (rows.size() + 1) / 2);
        EXPECT_EQ(width.widest(), measuredWidest(rows, font));
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * 2);
        EXPECT_EQ(measureAll(width, larger), measuredWidest(rows, larger));
    }
    ListNameWidth none;
    EXPECT_TRUE(none.measure({}, font, 10));
    EXPECT_EQ(none.widest(), 0);
}
