/*
 * Checks the inspector's small controls: the flow layout, the star rating, the collapsible section
 * and the tag chips. Where a rule can be called by itself, as for flow positions and rating
 * clicks, a table of cases tests it first and a real widget then shows that it follows the same
 * rule. The widget tests click with simulated mouse events or on the buttons directly, and read
 * the outcome from signal spies, callbacks and the widget's state.
 */
#include "views/ViewRender.h"
#include "views/inspector/controls/CapsuleChip.h"
#include "views/inspector/controls/CollapsibleSection.h"
#include "views/inspector/controls/FlowLayout.h"
#include "views/inspector/controls/RatingView.h"
#include "views/inspector/controls/TagCloudView.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A width without a value means unlimited room; positions and size are the expected results for
// the given sizes.
struct FlowCase {
    const char* name;
    std::optional<qreal> width;
    QList<QSizeF> sizes;
    QList<QPointF> positions;
    QSizeF size;
};

} // namespace

TEST(FlowArrangement, PlacesLinesAsSpecified)
{
    const QSizeF w40{40, 20};
    // Gaps count only between items: 40 + 4 + 40 + 4 + 40 = 128 just fits. At 127 the third item
    // drops to y = 20 + 4 = 24, and the widest line is then 84. A line is as high as its tallest
    // item.
    const QList<FlowCase> cases{
        {"nothing needs no room", 128, {}, {}, {0, 0}},
        {"exact fit stays on one line", 128, {w40, w40, w40}, {{0, 0}, {44, 0}, {88, 0}}, {128, 20}},
        {"one point short wraps the third", 127, {w40, w40, w40}, {{0, 0}, {44, 0}, {0, 24}}, {84, 44}},
        {"first item wider than the width takes line one", 50, {{80, 10}, w40}, {{0, 0}, {0, 14}}, {80, 34}},
        {"wide item later gets a line of its own", 50, {w40, {80, 10}, w40}, {{0, 0}, {0, 24}, {0, 38}}, {80, 58}},
        {"open width keeps one line", std::nullopt, {w40, {30, 24}, w40}, {{0, 0}, {44, 0}, {78, 0}}, {118, 24}},
        {"lines of 20 and 24 with spacing 4 are 48 high", 60, {w40, {30, 24}}, {{0, 0}, {0, 24}}, {40, 48}},
        {"width is the widest line without its gap", 100, {w40, w40, {90, 20}}, {{0, 0}, {44, 0}, {0, 24}}, {90, 44}},
    };
    for (const FlowCase& c : cases) {
        const FlowArrangement arrangement = flowArrangement(c.width, c.sizes, 4);
        EXPECT_EQ(arrangement.positions, c.positions) << c.name;
        // Sizes come back unchanged, so an item 80 wide is not squeezed into a width of 50 and the
        // total width grows to 80 instead.
        EXPECT_EQ(arrangement.sizes, c.sizes) << c.name;
        EXPECT_EQ(arrangement.size, c.size) << c.name;
    }
}

TEST(FlowLayoutWidget, WrapsChildrenAtTheWidthItIsGiven)
{
    QWidget host;
    auto* flow = new FlowLayout(4, &host);
    QList<QWidget*> boxes;
    for (int i = 0; i < 3; ++i) {
        auto* box = new QLabel;
        box->setFixedSize(40, 20);
        flow->addWidget(box);
        boxes.append(box);
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(128), 20);
    EXPECT_EQ(flow->heightForWidth(127), 44);
    // The host is never shown, so the test hands the layout its rectangle directly instead of
    // waiting for Qt to do so.
    flow->setGeometry(QRect(0, 0, 127, 44));
    EXPECT_EQ(boxes[1]->geometry(), QRect(44, 0, 40, 20));
    EXPECT_EQ(boxes[2]->geometry(), QRect(0, 24, 40, 20));
}

TEST(RatingViewTest, ClickingTheHighestFilledStarClears)
{
    // (rating, star clicked) -> rating
    const QList<std::tuple<int, int, int>> cases{{0, 1, 1}, {1, 1, 0}, {2, 5, 5}, {3, 3, 0}, {5, 3, 3}};
    // Only a click on the star equal to the current rating clears it; a lower star, such as 3 at a
    // rating of 5, lowers the rating to that star.
    for (const auto& [rating, star, expected] : cases)
        EXPECT_EQ(RatingView::ratingAfterClick(rating, star), expected) << rating << " " << star;

    RatingView view(2);
    // The view gets its preferred size so that the centres of the stars lie inside it. Stars count
    // from 1, so clicking star 2 at a rating of 2 clears it.
    view.resize(view.sizeHint());
    QSignalSpy changes(&view, &RatingView::ratingChanged);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.starRect(2).center());
    EXPECT_EQ(view.rating(), 0);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.starRect(4).center());
    EXPECT_EQ(view.rating(), 4);
    // One signal for each click; the check has to stop the test here because the second entry is
    // read next.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1][0].toInt(), 4);
    saveRender(view, "rating-4");
}

TEST(CollapsibleSectionTest, HeaderRowOpensAndClosesAndReportsTheState)
{
    auto* content = new QLabel(QStringLiteral("content"));
    CollapsibleSection section(QStringLiteral("Details"), false, content);
    // The size is set and the section shown before the click point is worked out from the header's
    // width and height.
    section.resize(240, 120);
    section.show();
    EXPECT_FALSE(section.isContentShown());
    EXPECT_EQ(section.header()->chevronAngle(), -90); // points right

    QSignalSpy reported(&section, &CollapsibleSection::expandedChanged);
    // The state is reported at the click, while this signal comes once the chevron has finished
    // turning.
    QSignalSpy settled(&section, &CollapsibleSection::animationFinished);
    // The empty space between the title and the chevron is part of the button.
    const QPoint gap(section.header()->width() / 2, section.header()->height() / 2);
    QTest::mouseClick(section.header(), Qt::LeftButton, {}, gap);
    EXPECT_TRUE(section.isExpanded());
    EXPECT_TRUE(section.isContentShown());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0][0].toBool());
    ASSERT_TRUE(settled.wait(2000));
    EXPECT_EQ(section.header()->chevronAngle(), 0);
    saveRender(section, "collapsible-open");

    // Opening shows the content at once, but after closing it is checked only when the animation
    // has ended.
    QTest::mouseClick(section.header(), Qt::LeftButton, {}, gap);
    EXPECT_FALSE(section.isExpanded());
    ASSERT_TRUE(settled.wait(2000));
    EXPECT_FALSE(section.isContentShown());

    // The caller's value comes back without being reported again.
    section.setExpanded(true);
    EXPECT_TRUE(section.isContentShown());
    // The count is still 2, one for each click, so setting the state from code added none.
    EXPECT_EQ(reported.size(), 2);
}

TEST(TagChips, RemoveButtonsReportTheirTagAndOnlyExistWithAnAction)
{
    QStringList removed;
    TagCloudView cloud({"drums", "kick"}, [&](const QString& tag) { removed.append(tag); });
    ASSERT_EQ(cloud.chips().size(), 2);
    // Only the clicked chip's tag may reach the callback, hence a single "kick".
    cloud.chips()[1]->removeButton()->click();
    EXPECT_EQ(removed, QStringList{"kick"});
    EXPECT_EQ(TagChip("solo", {}).removeButton(), nullptr);

    int added = 0;
    // The add action is given and the remove action left empty, so only the add button exists.
    PartialTagChip partial("loop", [&] { ++added; }, {});
    ASSERT_NE(partial.addButton(), nullptr);
    EXPECT_EQ(partial.removeButton(), nullptr);
    partial.addButton()->click();
    EXPECT_EQ(added, 1);
}
