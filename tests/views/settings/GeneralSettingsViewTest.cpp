/*
 * Tests the general settings pane in two parts: how its controls read and write the stored
 * defaults, and how its data reset runs. A reset test hands the view three clearing callbacks,
 * presses the reset button, answers the confirmation by button text, and then lets the event loop
 * run, since the clearing happens after the answer has returned. The callbacks record what they
 * see, which lets the tests check order and timing without real stores.
 */
#include "views/settings/GeneralSettingsView.h"

#include "../ViewRender.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the sandbox exists before the shared defaults are
// first asked for, and it outlives the views that the test bodies create.
class GeneralSettingsViewTest : public testing::Test {
protected:
    TestSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standard();

    template <typename T>
    static T* find(QWidget& view, const char* name)
    {
        T* widget = view.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Expects the confirmation to be open already, so the reset button has to be pressed first.
    // The text is compared exactly; if no button matches, nothing is pressed and the caller's own
    // checks have to notice. A failed ASSERT here leaves this helper, not the test that called it.
    static void answer(GeneralSettingsView& view, const QString& buttonText)
    {
        QMessageBox* alert = view.resetConfirmation();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "This will remove all libraries, cached analysis data, waveforms, "
                                 "metadata, and preferences. This action cannot be undone.");
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == buttonText)
                button->click();
        }
    }
};

} // namespace

TEST_F(GeneralSettingsViewTest, ShowsTheDefaultsAndWritesEveryChange)
{
    GeneralSettingsView view;
    auto* hidden = find<QCheckBox>(view, "showHiddenFiles");
    auto* analyze = find<QCheckBox>(view, "autoAnalyze");
    EXPECT_FALSE(hidden->isChecked());
    EXPECT_TRUE(analyze->isChecked());
    EXPECT_TRUE(find<QRadioButton>(view, "Loop")->isChecked());
    EXPECT_FALSE(defaults.contains("showHiddenFiles")) << "showing writes nothing";

    hidden->click();
    analyze->click();
    EXPECT_EQ(defaults.boolean("showHiddenFiles"), true);
    EXPECT_EQ(defaults.boolean("autoAnalyze"), false);
}

TEST_F(GeneralSettingsViewTest, AnUnknownStoredModeShowsLoopUntilAModeIsChosen)
{
    // Lower-case "loop" is not the same as the mode "Loop", so the button is checked through the
    // fallback and not through a match. That is why the stored text can still read "loop"
    // afterwards.
    defaults.setString("defaultPlaybackMode", "loop");
    GeneralSettingsView view;
    auto* caption = find<QLabel>(view, "playbackCaption");
    EXPECT_TRUE(find<QRadioButton>(view, "Loop")->isChecked());
    EXPECT_EQ(caption->text(), "Loop: Repeat continuously");
    EXPECT_EQ(defaults.string("defaultPlaybackMode"), "loop");

    find<QRadioButton>(view, "One Shot")->click();
    EXPECT_EQ(defaults.string("defaultPlaybackMode"), "One Shot");
    EXPECT_EQ(caption->text(), "One Shot: Play once and stop");
    find<QRadioButton>(view, "Continuous")->click();
    EXPECT_EQ(caption->text(), "Continuous: Play through to end of file");
}

TEST_F(GeneralSettingsViewTest, CancellingTheResetChangesNothing)
{
    defaults.setBoolean("showHiddenFiles", true);
    GeneralSettingsView view;
    bool cleared = false;
    // The first callback is enough to reveal a reset that should not have run; the other two stay
    // empty.
    view.setDataReset({[&] { cleared = true; }, {}, {}});
    view.resetButton()->click();
    ASSERT_TRUE(view.showResetConfirmation());
    answer(view, "Cancel");
    // A reset runs from the event loop, so pending events are handled first. Without this, one
    // that was wrongly queued would go unnoticed by the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.showResetConfirmation());
    EXPECT_FALSE(view.resetComplete());
    EXPECT_FALSE(cleared);
    EXPECT_EQ(defaults.boolean("showHiddenFiles"), true);
}

TEST_F(GeneralSettingsViewTest, ResetShowsItsLabelThenClearsTheStoresInOrder)
{
    defaults.setBoolean("showHiddenFiles", true);
    const QString bundle = AppPaths::bundleSupport();
    // The inner folder keeps the cache folder from being empty, so removing it has to work
    // recursively.
    ASSERT_TRUE(QDir().mkpath(bundle + "/WaveformCache/deep"));

    GeneralSettingsView view;
    QStringList order;
    QList<bool> labelShown;
    // Builds a callback that notes its store's name and whether the completion label was already
    // up. The name is captured by copy because the parameter is gone once this lambda returns,
    // while the lists and the view live as long as the test.
    const auto clearing = [&](const QString& store) {
        return [&, store] {
            order << store;
            labelShown << view.resetComplete();
        };
    };
    view.setDataReset({clearing("metadata"), clearing("analysis"), clearing("waveforms")});
    view.resetButton()->click();
    answer(view, "Reset");

    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QStringList{"metadata", "analysis", "waveforms"}));
    EXPECT_EQ(labelShown, (QList<bool>{true, true, true})) << "the label is up before the stores are cleared";
    // The size gives the layout definite room, and showing the view applies it; the label's width
    // and visibility below mean nothing before that.
    view.resize(560, 1000);
    view.show();
    saveRender(view, "settings-general-reset");
    // What the user reads: the whole sentence, not a sliver of it.
    QLabel* text = nullptr;
    for (QLabel* each : view.findChildren<QLabel*>())
        if (each->text() == "Reset complete. Please restart the app.")
            text = each;
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_GE(text->width(), text->sizeHint().width());
    // The key was stored at the top of the test, so its absence shows that the preference was
    // removed, not merely set back to its default value.
    EXPECT_FALSE(defaults.contains("showHiddenFiles"));
    EXPECT_FALSE(QDir(bundle + "/WaveformCache").exists());
}

TEST_F(GeneralSettingsViewTest, ResetWithoutCacheFoldersStillCompletes)
{
    GeneralSettingsView view;
    int clears = 0;
    view.setDataReset({[&] { ++clears; }, [&] { ++clears; }, [&] { ++clears; }});
    view.resetButton()->click();
    answer(view, "Reset");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.resetComplete(); }));
    // Completion is reported before the callbacks run, so the first wait can end with the count
    // still at 0. The count needs a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clears == 3; })) << clears;
}
