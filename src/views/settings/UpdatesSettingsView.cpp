/*
 * Builds the settings pane for software updates and ties its controls to the Updater it is given.
 * The constructor does nearly all the work: it lays out the sections, connects the two switches,
 * and only then loads the updater's values, so that the loading passes through the same handlers
 * as a click. After that the one part redrawn is the caption with the time of the last check,
 * which refreshLastChecked renews on the updater's signal and on a timer. Its wording comes from
 * two static functions that depend on nothing but their arguments.
 */
#include "views/settings/UpdatesSettingsView.h"

#include "platform/ApplicationInfo.h"
#include "platform/Updater.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"
#include "views/common/widgets/SettingsPage.h"
#include "views/settings/SettingsRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The remainder below the chosen unit is dropped, not rounded: 7199 seconds fit 3600 once, so the
// result is "1 hour", and 7200 give "2 hours".
QString UpdatesSettingsView::elapsedText(qint64 seconds)
{
    // A date later than now gives a negative span, for example after the clock was set back; it
    // then reads "0 seconds".
    seconds = std::max<qint64>(0, seconds);
    struct Unit {
        qint64 length;
        const char* name;
    };
    // The loop returns at the first unit that fits, so the lengths must run from largest to
    // smallest and end with 1.
    static constexpr Unit units[] = {{86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
    for (const Unit& unit : units) {
        // The test for length 1 lets zero through: 0 is not >= 1, yet it still has to give "0
        // seconds".
        if (seconds >= unit.length || unit.length == 1) {
            const qint64 count = seconds / unit.length;
            return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit.name)
                + (count == 1 ? QString() : QStringLiteral("s"));
        }
    }
    return {};
}

QString UpdatesSettingsView::lastCheckedText(const QDateTime& date, const QDateTime& now)
{
    return QStringLiteral("Last checked: ") + elapsedText(date.secsTo(now)) + QStringLiteral(" ago");
}

UpdatesSettingsView::UpdatesSettingsView(Updater& updater, QWidget* parent)
    : QWidget(parent), updater_(updater)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(this);
    outer->addWidget(page);

    checksToggle_ = new QCheckBox;
    checksToggle_->setObjectName(QStringLiteral("automaticallyChecksForUpdates"));
    downloadsToggle_ = new QCheckBox;
    downloadsToggle_->setObjectName(QStringLiteral("automaticallyDownloadsUpdates"));
    // Matches the unchecked checks switch. If the updater's value is off too, setChecked below
    // changes nothing, no toggled signal comes, and this line alone keeps the switch disabled.
    downloadsToggle_->setEnabled(false);

    auto* software = page->addSection(QStringLiteral("Software Updates"),
                                      QStringLiteral("arrow.triangle.2.circlepath.circle"));
    software->addWidget(new SettingsRow(QStringLiteral("Automatically check for updates"),
                                        QStringLiteral("Periodically check for new versions in the background"),
                                        checksToggle_));
    software->addWidget(new SettingsRow(QStringLiteral("Automatically download updates"),
                                        QStringLiteral("Download updates in the background when available"),
                                        downloadsToggle_));

    auto* manual = page->addSection(QStringLiteral("Manual Check"), QStringLiteral("arrow.clockwise"));
    auto* manualColumn = new QVBoxLayout;
    manualColumn->setSpacing(8);
    manualColumn->setContentsMargins(0, 4, 0, 4);
    auto* checkNow = new QPushButton(QStringLiteral("Check for Updates Now"));
    checkNow->setObjectName(QStringLiteral("checkForUpdatesNow"));
    connect(checkNow, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
    manualColumn->addWidget(checkNow, 0, Qt::AlignLeft);
    // Starts without text; refreshLastChecked at the end of the constructor fills or hides it.
    lastChecked_ = SettingsStyle::caption(QString());
    lastChecked_->setObjectName(QStringLiteral("lastChecked"));
    manualColumn->addWidget(lastChecked_);
    manual->addLayout(manualColumn);

    auto* version = page->addSection(QStringLiteral("Version"), QStringLiteral("info.circle"));
    auto* versionRow = new QHBoxLayout;
    versionRow->setContentsMargins(0, 4, 0, 4);
    auto* versionLabel = new QLabel(QStringLiteral("Current Version"));
    SettingsStyle::setTextColor(versionLabel, secondaryColor());
    auto* versionText = new QLabel(ApplicationInfo::versionText(ApplicationInfo::infoDictionary()));
    versionText->setObjectName(QStringLiteral("versionText"));
    versionRow->addWidget(versionLabel);
    versionRow->addStretch(1);
    versionRow->addWidget(versionText);
    version->addLayout(versionRow);

    // The switches start off and take the updater's values as the pane comes up; from then on
    // every change of a switch goes to the updater.
    connect(checksToggle_, &QCheckBox::toggled, this, [this](bool on) {
        // Turning checks off disables the download switch but leaves its tick alone, so the
        // earlier choice is back when checks are turned on again.
        updater_.setAutomaticallyChecksForUpdates(on);
        downloadsToggle_->setEnabled(on);
    });
    connect(downloadsToggle_, &QCheckBox::toggled, this,
            [this](bool on) { updater_.setAutomaticallyDownloadsUpdates(on); });
    // Must follow the connections: a stored "on" emits toggled, and that handler is what enables
    // the download switch.
    checksToggle_->setChecked(updater_.automaticallyChecksForUpdates());
    downloadsToggle_->setChecked(updater_.automaticallyDownloadsUpdates());

    // Two triggers are needed: the signal reports a new check, while the timer lets the text age
    // when the date stays the same.
    connect(&updater_, &Updater::lastUpdateCheckDateChanged, this, &UpdatesSettingsView::refreshLastChecked);
    connect(&refreshTimer_, &QTimer::timeout, this, &UpdatesSettingsView::refreshLastChecked);
    refreshTimer_.start(std::chrono::seconds(15));
    refreshLastChecked();
}

// Both getters read the switches, not the updater.
bool UpdatesSettingsView::automaticallyChecksForUpdates() const { return checksToggle_->isChecked(); }

bool UpdatesSettingsView::automaticallyDownloadsUpdates() const { return downloadsToggle_->isChecked(); }

void UpdatesSettingsView::refreshLastChecked()
{
    const auto date = updater_.lastUpdateCheckDate();
    // Before any check there is no date, and the whole caption is hidden.
    lastChecked_->setVisible(date.has_value());
    if (date)
        lastChecked_->setText(lastCheckedText(*date, QDateTime::currentDateTimeUtc()));
}
