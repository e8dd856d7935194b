/*
 * Builds a row of checkable buttons, one for each entry of allSlicePlaybackModes(), and paints a
 * rounded tint behind them. A click passes the mode to the shared state; refresh() then reads the
 * mode back from the audio player and checks the matching button, as it does on the state's
 * changed signal. The buttons hold no choice of their own.
 */
#include "views/player/PlaybackModePicker.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/player/FloatingPlayerState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

PlaybackModePicker::PlaybackModePicker(FloatingPlayerState* model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (SlicePlaybackMode mode : allSlicePlaybackModes()) {
        auto* button = new QToolButton(this);
        button->setObjectName(toString(mode));
        button->setFixedSize(22, 20);
        button->setIconSize({14, 14});
        button->setToolTip(help(mode));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; border-radius: 3px; background: transparent; }"
            "QToolButton:checked { background: palette(highlight); }"));
        // The clicked signal is not emitted by setChecked(), so refresh() cannot set the mode
        // again.
        connect(button, &QToolButton::clicked, this, [this, mode] {
            model_->chooseMode(mode);
            refresh(); // a click toggles the button itself; the player's mode decides
        });
        layout->addWidget(button);
        buttons_.append(button);
    }
    connect(model_, &FloatingPlayerState::changed, this, &PlaybackModePicker::refresh);
    // Gives the buttons their first icons and check mark.
    refresh();
}

QToolButton* PlaybackModePicker::button(SlicePlaybackMode mode) const
{
    // Buttons are stored in the order of allSlicePlaybackModes(), so a mode's index finds its
    // button; value() gives null for an index out of range, such as the -1 of an unlisted mode.
    return buttons_.value(allSlicePlaybackModes().indexOf(mode));
}

QString PlaybackModePicker::symbol(SlicePlaybackMode mode)
{
    switch (mode) {
    case SlicePlaybackMode::oneshot: return QStringLiteral("1.square");
    case SlicePlaybackMode::continuous: return QStringLiteral("arrow.right");
    case SlicePlaybackMode::loop: return QStringLiteral("repeat");
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

QString PlaybackModePicker::help(SlicePlaybackMode mode)
{
    switch (mode) {
    case SlicePlaybackMode::oneshot: return QStringLiteral("One Shot: Play once and stop");
    case SlicePlaybackMode::continuous: return QStringLiteral("Continuous: Play through to end of file");
    case SlicePlaybackMode::loop: return QStringLiteral("Loop: Repeat continuously");
    }
    return {};
}

void PlaybackModePicker::refresh()
{
    const SlicePlaybackMode current = model_->audioPlayer()->slicePlaybackMode();
    const QList<SlicePlaybackMode> modes = allSlicePlaybackModes();
    for (qsizetype i = 0; i < modes.size(); ++i) {
        QToolButton* button = buttons_.at(i);
        const bool selected = modes.at(i) == current;
        // A button already in the right state is skipped; the icon test lets the first call
        // through for unselected buttons, which are unchecked from the start but have no icon yet.
        if (button->isChecked() == selected && !button->icon().isNull())
            continue;
        button->setChecked(selected);
        button->setIcon(SymbolIcons::icon(symbol(modes.at(i)), selected
                                                                   ? QColor(Qt::white)
                                                                   : palette().color(QPalette::WindowText)));
    }
}

void PlaybackModePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}
