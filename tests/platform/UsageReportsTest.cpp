/*
 * Sets up the shared UsageReports and checks that one sent event is announced through eventSent
 * with its name and parameters.
 */
#include "platform/UsageReports.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(UsageReportsTest, isConfiguredOnceAndAnnouncesEachEvent)
{
    UsageReports& reports = UsageReports::shared();
    reports.initialize({"0A1B2C3D-0000-4000-8000-000000000001"});
    // A second call must leave the first id in place.
    reports.initialize({"ignored"});
    EXPECT_TRUE(reports.isInitialized());
    EXPECT_EQ(reports.appId(), "0A1B2C3D-0000-4000-8000-000000000001");

    QSignalSpy spy(&reports, &UsageReports::eventSent);
    reports.send("libraryAdded", {{"type", "sampleLibrary"}});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "libraryAdded");
    // The extra parentheses keep the commas between template arguments from splitting the macro's.
    EXPECT_EQ((spy.at(0).at(1).value<QMap<QString, QString>>()), (QMap<QString, QString>{{"type", "sampleLibrary"}}));
}

} // namespace
