/*
 * Works the conversion pane, the updates pane and the whole settings view through their real child
 * widgets, then reads the outcome back from the stored defaults, the updater or the view itself.
 * Widgets are looked up by object name, so those names are part of what is tested. In the tests
 * that build a view, the sandbox is declared first, which puts it in place before defaults or an
 * updater are touched and destroys it after them. The time and version texts are checked as plain
 * functions, without a widget.
 */
#include "views/settings/ConversionSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/UpdatesSettingsView.h"

#include "platform/ApplicationInfo.h"
#include "platform/ReferenceDate.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"
#include "views/templates/CollectionTypesSettingsView.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A missing name and a widget of another type both give null. The check is an EXPECT because
// googletest's ASSERT macros return without a value, which a function returning a pointer cannot
// do.
template <typename T>
T* find(QWidget& view, const char* name)
{
    T* widget = view.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace

TEST(ConversionSettingsViewTest, DefaultsThenEachChoiceWritesItsKey)
{
    TestSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standard();
    ConversionSettingsView view;
    auto* convert = find<QCheckBox>(view, "defaultConvert");
    auto* truncate = find<QCheckBox>(view, "defaultTruncate");
    auto* caption = find<QLabel>(view, "qualityCaption");
    EXPECT_TRUE(convert->isChecked());
    EXPECT_TRUE(truncate->isChecked());
    EXPECT_TRUE(find<QRadioButton>(view, "Fast")->isChecked());
    EXPECT_EQ(caption->text(), "Faster conversion using default algorithm");

    find<QRadioButton>(view, "High Quality")->click();
    EXPECT_EQ(defaults.string("conversionQuality"), "High Quality");
    EXPECT_EQ(caption->text(), "Best quality resampling (slower)");
    // The box starts out checked, so one click turns it off and stores false. The convert key must
    // still be absent afterwards: showing a default, or changing its neighbour, does not store it.
    truncate->click();
    EXPECT_EQ(defaults.boolean("defaultTruncate"), false);
    EXPECT_FALSE(defaults.contains("defaultConvert"));
}

TEST(ConversionSettingsViewTest, AnUnknownStoredQualityShowsFastWithoutRewritingIt)
{
    TestSandbox sandbox;
    // "Best" names neither quality button, so the view falls back to Fast. The stored text has to
    // survive that fallback until the user picks something.
    UserDefaults::standard().setString("conversionQuality", "Best");
    ConversionSettingsView view;
    EXPECT_TRUE(find<QRadioButton>(view, "Fast")->isChecked());
    EXPECT_EQ(UserDefaults::standard().string("conversionQuality"), "Best");
}

TEST(UpdatesSettingsViewTest, SwitchesMirrorTheUpdaterAndDownloadsWaitForChecks)
{
    TestSandbox sandbox;
    Updater updater;
    // Downloads are switched on while checks are still off, the one combination where the box is
    // checked and disabled at once.
    updater.setAutomaticallyDownloadsUpdates(true);
    UpdatesSettingsView view(updater);
    auto* checks = find<QCheckBox>(view, "automaticallyChecksForUpdates");
    auto* downloads = find<QCheckBox>(view, "automaticallyDownloadsUpdates");
    EXPECT_FALSE(checks->isChecked());
    EXPECT_TRUE(downloads->isChecked()) << "keeps its value while disabled";
    EXPECT_FALSE(downloads->isEnabled());

    checks->click();
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_TRUE(downloads->isEnabled());
    EXPECT_TRUE(downloads->isChecked());
    // This click counts because the box was enabled by the one before it; Qt ignores click() on a
    // disabled button.
    downloads->click();
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
}

TEST(UpdatesSettingsViewTest, TheLastCheckLineAppearsOnceTheUpdaterHasChecked)
{
    TestSandbox sandbox;
    Updater updater;
    updater.start();
    UpdatesSettingsView view(updater);
    // A child of a hidden window reports itself as not visible, so without show() the first
    // visibility check would prove nothing and the later one would fail.
    view.show();
    auto* line = find<QLabel>(view, "lastChecked");
    EXPECT_FALSE(line->isVisible());
    QSignalSpy finished(&updater, &Updater::checkFinished);
    find<QPushButton>(view, "checkForUpdatesNow")->click();
    // wait() returns true for a signal that arrives while it runs its event loop, so the check has
    // to finish after click() has returned and within five seconds.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().startsWith("Last checked: ")) << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith(" ago"));
}

TEST(UpdatesSettingsViewTest, TextsOfTheElapsedTimeAndTheVersion)
{
    // Units are cut down, not rounded: 7199 seconds is one second short of two hours and reads "1
    // hour", and 86400 * 3 + 5 reads "3 days". A negative time, as after the clock is set back,
    // counts as zero.
    const QList<QPair<qint64, QString>> elapsed{
        {0, "0 seconds"}, {1, "1 second"}, {59, "59 seconds"}, {60, "1 minute"},
        {7199, "1 hour"}, {7200, "2 hours"}, {86400 * 3 + 5, "3 days"}, {-5, "0 seconds"}};
    for (const auto& [seconds, text] : elapsed)
        EXPECT_EQ(UpdatesSettingsView::elapsedText(seconds), text) << seconds;

    using ApplicationInfo::versionText;
    EXPECT_EQ(versionText(QVariantMap{{"ShortVersion", "1.4.2"}, {"BuildVersion", "57"}}), "1.4.2 (57)");
    EXPECT_EQ(versionText(QVariantMap{{"ShortVersion", "1.4.2"}}), "1.4.2 (Unknown)");
    // The number 3 is not taken as a version although a QVariant could turn it into text; an entry
    // that is not a string reads the same as a missing one.
    EXPECT_EQ(versionText(QVariantMap{{"ShortVersion", 3}, {"BuildVersion", "57"}}), "Unknown (57)");
    EXPECT_EQ(versionText(std::nullopt), "Unknown (Unknown)");
    EXPECT_FALSE(versionText(ApplicationInfo::infoDictionary()).contains("Unknown"));
}

TEST(SettingsViewTest, OpensOnGeneralAndShowsTheChosenPaneAfresh)
{
    TestSandbox sandbox;
    Updater updater;
    SettingsView view(updater, [] { return new CollectionTypesSettingsView; });
    QStringList titles;
    for (int i = 0; i < view.sidebar()->count(); ++i)
        titles << view.sidebar()->item(i)->text();
    EXPECT_EQ(titles, (QStringList{"General", "Conversion", "Templates", "Updates"}));
    EXPECT_EQ(view.selectedTab(), SettingsTab::general);
    EXPECT_STREQ(view.currentPane()->metaObject()->className(), "GeneralSettingsView");

    // General comes last because it is already open at the start, and selecting the current row
    // again would change nothing. Ending on row 0 also shows that going back to a pane builds a
    // new one.
    const QList<QPair<int, const char*>> panes{{1, "ConversionSettingsView"},
                                               {2, "CollectionTypesSettingsView"},
                                               {3, "UpdatesSettingsView"},
                                               {0, "GeneralSettingsView"}};
    for (const auto& [row, className] : panes) {
        QWidget* before = view.currentPane();
        view.sidebar()->setCurrentRow(row);
        EXPECT_STREQ(view.currentPane()->metaObject()->className(), className);
        EXPECT_NE(view.currentPane(), before);
    }
    EXPECT_EQ(settingsTabFromString("Updates"), SettingsTab::updates);
    // Tab names match by exact case, and an unknown one gives an empty result, not a default tab.
    EXPECT_FALSE(settingsTabFromString("updates"));
}
