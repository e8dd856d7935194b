/*
 * Builds the General page and runs the data reset behind its last section. The switches and the
 * playback radio group store their own changes, while the reset passes through several steps: the
 * button opens a confirmation that does not block, its handler starts the resetAllData coroutine
 * if Reset was clicked, and the completion message appears once that has finished. confirmation_
 * keeps a second dialog from opening over the first, and the message's hidden flag doubles as the
 * record that a reset has completed.
 */
#include "views/settings/GeneralSettingsView.h"

#include "audio/player/SlicePlaybackMode.h"
#include "platform/Preferences.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"
#include "views/common/widgets/SettingsPage.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/StoredSetting.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

SlicePlaybackMode shownMode(const QString& stored)
{
    // Text that names no mode is shown as loop, without writing loop back to the preferences.
    return slicePlaybackModeFromString(stored).value_or(SlicePlaybackMode::loop);
}

QString modeSymbol(SlicePlaybackMode mode)
{
    switch (mode) {
    case SlicePlaybackMode::oneshot: return QStringLiteral("1.square");
    case SlicePlaybackMode::continuous: return QStringLiteral("arrow.right");
    case SlicePlaybackMode::loop: return QStringLiteral("repeat");
    }
    // Reached only when mode holds a value outside the cases above.
    return {};
}

} // namespace

QString GeneralSettingsView::playbackCaption(const QString& storedMode)
{
    // Resolves the text the same way as the radio selection does, so an unknown mode gets the loop
    // caption beside a checked loop button.
    switch (shownMode(storedMode)) {
    case SlicePlaybackMode::oneshot: return QStringLiteral("One Shot: Play once and stop");
    case SlicePlaybackMode::continuous: return QStringLiteral("Continuous: Play through to end of file");
    case SlicePlaybackMode::loop: return QStringLiteral("Loop: Repeat continuously");
    }
    return {};
}

GeneralSettingsView::GeneralSettingsView(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(this);
    outer->addWidget(page);

    page->addSection(QStringLiteral("Display"), QStringLiteral("eye"))
        ->addWidget(new SettingsRow(QStringLiteral("Show hidden files"),
                                    QStringLiteral("Display files starting with a dot in the browser"),
                                    StoredSetting::toggle(Preferences::showHiddenFiles)));

    page->addSection(QStringLiteral("Analysis"), QStringLiteral("waveform.badge.magnifyingglass"))
        ->addWidget(new SettingsRow(QStringLiteral("Auto-analyze samples"),
                                    QStringLiteral("Automatically analyze new samples when added"),
                                    StoredSetting::toggle(Preferences::autoAnalyze)));

    {
        auto* section = page->addSection(QStringLiteral("Playback"), QStringLiteral("play.circle"));
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->setContentsMargins(0, 4, 0, 4);
        column->addWidget(new QLabel(QStringLiteral("Default playback mode")));
        // Read once while the page is built; later picks update the caption through the callback
        // below.
        const QString stored = Preferences::value(Preferences::defaultPlaybackMode);
        QList<StoredSetting::Choice> choices;
        // The mode's text serves as both the button's label and the stored value, so it has to
        // stay readable by slicePlaybackModeFromString.
        for (const SlicePlaybackMode mode : allSlicePlaybackModes())
            choices.append({toString(mode), modeSymbol(mode)});
        // The callback below needs this pointer, so the caption exists before the group although
        // it is laid out after it.
        QLabel* caption = SettingsStyle::caption(playbackCaption(stored));
        caption->setObjectName(QStringLiteral("playbackCaption"));
        column->addWidget(StoredSetting::radioGroup(
            Preferences::defaultPlaybackMode.key, choices, toString(shownMode(stored)),
            [caption](const QString& value) { caption->setText(playbackCaption(value)); }));
        column->addWidget(caption);
        section->addLayout(column);
    }

    {
        auto* section = page->addSection(QStringLiteral("Data"), QStringLiteral("externaldrive"));
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->setContentsMargins(0, 4, 0, 4);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        resetButton_ = new QPushButton(QStringLiteral("Reset All Data..."));
        resetButton_->setObjectName(QStringLiteral("resetAllData"));
        SettingsStyle::setTextColor(resetButton_, namedColor(QStringLiteral("red")));
        connect(resetButton_, &QPushButton::clicked, this, &GeneralSettingsView::askToReset);
        row->addWidget(resetButton_);

        // A widget of its own around the check mark and the text lets one setVisible call show or
        // hide both.
        resetCompleteLabel_ = new QWidget;
        resetCompleteLabel_->setObjectName(QStringLiteral("resetComplete"));
        auto* completeRow = new QHBoxLayout(resetCompleteLabel_);
        completeRow->setContentsMargins(0, 0, 0, 0);
        completeRow->setSpacing(4);
        const QColor green(0x2e, 0xa0, 0x4a);
        auto* check = new QLabel;
        check->setPixmap(SymbolIcons::pixmap(QStringLiteral("checkmark.circle.fill"), QSize(14, 14), green,
                                             devicePixelRatioF()));
        QLabel* text = SettingsStyle::caption(QStringLiteral("Reset complete. Please restart the app."));
        text->setWordWrap(false);
        SettingsStyle::setTextColor(text, green);
        completeRow->addWidget(check);
        completeRow->addWidget(text);
        // An explicit hide keeps the message hidden when the pane itself is shown, and is what
        // resetComplete() reads until a reset finishes.
        resetCompleteLabel_->setVisible(false);
        row->addWidget(resetCompleteLabel_);
        // Takes up the spare width, so the button and the message stay together at the leading
        // side.
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(SettingsStyle::caption(
            QStringLiteral("Removes all libraries, caches, metadata, and preferences. The app will "
                           "need to be restarted.")));
        section->addLayout(column);
    }
}

// isHidden() reflects the explicit flag on the message itself. isVisible() would also be false
// whenever the pane or its window is not on screen, even after a finished reset.
bool GeneralSettingsView::resetComplete() const { return !resetCompleteLabel_->isHidden(); }

void GeneralSettingsView::askToReset()
{
    // One confirmation at a time: a second click while the dialog is open changes nothing.
    if (confirmation_)
        return;
    confirmation_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset All Data?"),
                                    QStringLiteral("This will remove all libraries, cached analysis "
                                                   "data, waveforms, metadata, and preferences. This "
                                                   "action cannot be undone."),
                                    QMessageBox::NoButton, this);
    confirmation_->setObjectName(QStringLiteral("resetConfirmation"));
    // The dialog deletes itself once closed. The QPointer then turns null without further help,
    // also when the dialog is destroyed together with the pane.
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = confirmation_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* reset = confirmation_->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    // Return activates Cancel, so a key pressed out of habit does not erase anything.
    confirmation_->setDefaultButton(cancel);
    connect(confirmation_, &QMessageBox::buttonClicked, this, [this, reset](QAbstractButton* button) {
        // The dialog still exists while it emits this signal, so the pointer is cleared by hand;
        // showResetConfirmation() is then false as soon as a button has been clicked.
        confirmation_ = nullptr;
        if (button == reset) {
            QCoro::Task<> resetting = resetAllData();
            Q_UNUSED(resetting); // a dropped task runs on to its end
        }
    });
    // Returns at once, leaving the event loop running; the answer arrives in the handler above.
    confirmation_->open();
}

QCoro::Task<> GeneralSettingsView::resetAllData()
{
    // SettingsView deletes the pane on a tab change, which can happen during the wait. A guarded
    // pointer taken before suspending tells afterwards whether the label still exists to be shown.
    QPointer<GeneralSettingsView> self(this);
    QCoro::Task<> resetting = reset_.run();
    co_await resetting;
    if (self)
        resetCompleteLabel_->setVisible(true);
}
