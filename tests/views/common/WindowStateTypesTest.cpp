/*
 * Pins down when the filter values count as equal and when the shared state objects signal.
 * Filters are compared pairwise, while the shared objects are driven through their setters with a
 * spy counting signals. Those objects are shared beyond one test, so the counts rely on starting
 * from false and an empty list, which each sequence restores at its end.
 */
#include "views/common/BrowseFilter.h"
#include "views/common/SampleDragState.h"
#include "views/common/SampleFilters.h"
#include "views/common/TextEditingState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(WindowStateTypesTest, BrowseFiltersAreEqualOnlyInCaseAndPayload)
{
    const BrowseFilter filters[] = {BrowseFilter::none(), BrowseFilter::tag("Kick"), BrowseFilter::tag("kick"),
                                    BrowseFilter::pitch("Kick"), BrowseFilter::rating(3), BrowseFilter::rating(4)};
    for (const BrowseFilter& a : filters) {
        for (const BrowseFilter& b : filters) {
            // Position in the array decides the expected result, so no two entries may be equal;
            // tag("Kick") and pitch("Kick") differ in case alone.
            const bool same = &a == &b;
            EXPECT_EQ(a == b, same);
        }
        const BrowseFilter copy = a;
        EXPECT_EQ(copy, a);
        EXPECT_EQ(qHash(copy, 7), qHash(a, 7));
    }
    EXPECT_EQ(BrowseFilter::tag("kick"), BrowseFilter::tag(QStringLiteral("kick")));

    const SampleFilters filters1{{"a"}, {1}, {"C"}};
    SampleFilters filters2 = filters1;
    EXPECT_EQ(filters1, filters2);
    filters2.selectedPitches = {"D"};
    EXPECT_NE(filters1, filters2);
}

TEST(WindowStateTypesTest, SharedStateNotifiesOnlyRealChanges)
{
    TextEditingState& editing = TextEditingState::shared();
    QSignalSpy edited(&editing, &TextEditingState::isEditingChanged);
    editing.setIsEditing(true);
    editing.setIsEditing(true);
    editing.setIsEditing(false);
    EXPECT_EQ(edited.size(), 2);

    SampleDragState& drag = SampleDragState::shared();
    QSignalSpy dragged(&drag, &SampleDragState::draggedSampleIDsChanged);
    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
    drag.setDraggedSampleIDs(ids);
    drag.setDraggedSampleIDs(ids);
    // The same ids in another order count as a change.
    drag.setDraggedSampleIDs({ids[1], ids[0]});
    drag.setDraggedSampleIDs({});
    EXPECT_EQ(dragged.size(), 3);
}
