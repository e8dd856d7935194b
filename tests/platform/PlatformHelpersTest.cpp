#include "platform/AppPaths.h"
#include "platform/FailureReport.h"
#include "platform/Observable.h"
#include "platform/Printf.h"
#include "support/TestSandbox.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(Printf, RoundsAsC)
{
    EXPECT_EQ(cformat("%.1f", 40.25), QString("40.2"));
    EXPECT_EQ(cformat("Duration: %.1fs", 0.05), QString("Duration: 0.1s"));
    EXPECT_EQ(cformat("%s", std::string(400, 'x').c_str()).size(), 400);
}

TEST(FailureReport, OneLineOnStandardOutput)
{
    testing::internal::CaptureStdout();
    reportFailure("Failed to rename item: ", "No such file");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to rename item: No such file\n");
}

TEST(AppPaths, FollowTheSandbox)
{
    TestSandbox sandbox;
    EXPECT_EQ(AppPaths::bundleSupport(), sandbox.applicationSupport() + "/com.cratewright");
    EXPECT_EQ(AppPaths::appSupport(), sandbox.applicationSupport() + "/Cratewright");
}

namespace {
struct Counter {
    int changes = 0;
    void changed() { ++changes; }
};
} // namespace

TEST(Observable, NotifiesOnlyOnRealChange)
{
    Counter c;
    std::optional<int> field;
    EXPECT_FALSE(setObservable(&c, field, std::optional<int>{}, &Counter::changed));
    EXPECT_TRUE(setObservable(&c, field, std::optional<int>{3}, &Counter::changed));
    EXPECT_FALSE(setObservable(&c, field, std::optional<int>{3}, &Counter::changed));
    EXPECT_EQ(c.changes, 1);
    setObservableAlways(&c, field, std::optional<int>{3}, &Counter::changed);
    EXPECT_EQ(c.changes, 2);
}
