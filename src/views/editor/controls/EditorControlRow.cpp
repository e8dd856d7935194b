#include "views/editor/controls/EditorControlRow.h"

#include "audio/player/AudioPlayer.h"
#include "audio/transients/TransientSensitivity.h"
#include "platform/Printf.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/controls/EditMenu.h"
#include "views/editor/geometry/WaveformTime.h"
#include "views/icons/ColorNames.h"
#include "views/icons/SymbolIcons.h"
#include "views/icons/TextStyles.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int iconSize = 16;

QToolButton* makeButton(QWidget* parent, const QString& symbol, const QString& help)
{
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setProperty("symbol", symbol);
    button->setIconSize({iconSize, iconSize});
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(help);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

QToolButton* makeMenuButton(QWidget* parent, const QString& title, const QString& symbol, const QString& help,
                            QMenu* menu)
{
    QToolButton* button = makeButton(parent, symbol, help);
    button->setText(title);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         "QToolButton::menu-indicator { image: none; width: 0px; }"));
    return button;
}

QFont captionFont(const QFont& base)
{
    // Digits of equal width: the numbers change while the user zooms and plays.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(TextStyles::captionFont(base).pointSizeF());
    return font;
}

QLabel* makeLabel(QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setFont(captionFont(parent->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void setSymbol(QToolButton* button, const QString& symbol)
{
    if (button->property("symbol").toString() == symbol)
        return;
    button->setProperty("symbol", symbol);
    button->setIcon(SymbolIcons::icon(symbol));
}

} // namespace

EditorControlRow::EditorControlRow(WaveformEditorState* state, QWidget* parent) : QWidget(parent), state_(state)
{
    zoomOut_ = makeButton(this, QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"));
    connect(zoomOut_, &QToolButton::clicked, state_, &WaveformEditorState::zoomOut);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, sliderSteps);
    slider_->setFocusPolicy(Qt::NoFocus);
    // Programmatic values are set with the slider's signals blocked, so only the user's moves
    // come back here.
    connect(slider_, &QSlider::valueChanged, state_,
            [this](int value) { state_->setZoomSliderValue(double(value) / sliderSteps); });

    zoomIn_ = makeButton(this, QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"));
    connect(zoomIn_, &QToolButton::clicked, state_, &WaveformEditorState::zoomIn);

    zoomText_ = makeLabel(this, secondaryColor());
    windowText_ = makeLabel(this, tertiaryColor());

    fit_ = makeButton(this, QStringLiteral("arrow.left.and.right.square"), QStringLiteral("Fit to view"));
    connect(fit_, &QToolButton::clicked, state_, &WaveformEditorState::fitToView);
    center_ = makeButton(this, QStringLiteral("scope"), QStringLiteral("Center on playhead"));
    connect(center_, &QToolButton::clicked, state_, &WaveformEditorState::centerOnPlayhead);

    editMenu_ = new QMenu(this);
    connect(editMenu_, &QMenu::aboutToShow, this, [this] { fillEditMenu(editMenu_, state_); });
    edit_ = makeMenuButton(this, QStringLiteral("Edit"), QStringLiteral("scissors"),
                           QStringLiteral("Edit sample: splice, cut, crop, fade"), editMenu_);

    transientsMenu_ = new QMenu(this);
    QPointer<WaveformEditorState> target(state_);
    for (TransientSensitivity sensitivity : allTransientSensitivities()) {
        QAction* action = transientsMenu_->addAction(toString(sensitivity) + QStringLiteral(" Sensitivity"));
        connect(action, &QAction::triggered, this, [target, sensitivity] {
            if (target)
                target->autoDetectTransients(sensitivity);
        });
    }
    transients_ = makeMenuButton(this, QStringLiteral("Transients"), QStringLiteral("waveform.badge.plus"),
                                 QStringLiteral("Auto-detect transients and add splice points"), transientsMenu_);

    time_ = makeLabel(this, secondaryColor());
    selection_ = makeLabel(this, palette().color(QPalette::Highlight));
    playSelection_ = makeButton(this, QStringLiteral("play.fill"), QStringLiteral("Play selection"));
    connect(playSelection_, &QToolButton::clicked, state_, &WaveformEditorState::togglePlaySelection);
    clearSelection_ = makeButton(this, QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear selection"));
    connect(clearSelection_, &QToolButton::clicked, state_, &WaveformEditorState::clearSelection);

    for (QToolButton* menuButton : {edit_, transients_})
        menuButton->setFont(TextStyles::captionFont(menuButton->font()));
    connect(state_, &WaveformEditorState::stateChanged, this, &EditorControlRow::refresh);
    refresh();
}

void EditorControlRow::refresh()
{
    const double zoom = state_->zoomLevel();
    zoomOut_->setEnabled(!(zoom <= WaveformEditorState::minZoom));
    zoomIn_->setEnabled(!(zoom >= WaveformEditorState::maxZoom));
    {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(int(std::lround(state_->zoomSliderValue() * sliderSteps)));
    }
    zoomText_->setText(QString::number(static_cast<long long>(zoom * 100)) + QLatin1Char('%'));
    const auto duration = state_->knownDuration();
    windowText_->setVisible(zoom > 1 && duration);
    if (zoom > 1 && duration)
        windowText_->setText(QLatin1Char('(') + formatWindowDuration(*duration / zoom) + QLatin1Char(')'));

    const AudioPlayer* player = state_->audioPlayer();
    std::optional<double> time;
    if (player && state_->isCurrentSample())
        time = player->playbackPosition();
    else if (const auto parked = state_->playheadPosition(); parked && duration)
        time = *parked * *duration;
    time_->setVisible(time.has_value());
    if (time)
        time_->setText(formatWaveformTime(*time));

    const auto range = player ? player->selectionRange() : std::nullopt;
    for (QWidget* part : {static_cast<QWidget*>(selection_), static_cast<QWidget*>(playSelection_),
                          static_cast<QWidget*>(clearSelection_)})
        part->setVisible(range.has_value());
    if (range) {
        const double shown = state_->effectiveDuration();
        selection_->setText(formatWaveformTime(range->start * shown) + QStringLiteral(" - ")
                            + formatWaveformTime(range->end * shown));
        setSymbol(playSelection_, state_->playSelectionSymbol());
    }
    layoutChildren();
}

void EditorControlRow::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void EditorControlRow::layoutChildren()
{
    const int rowTop = paddingTop;
    const int rowHeight = std::max(0, height() - paddingTop);
    int x = paddingX;
    auto place = [&](QWidget* widget, int width) {
        const int h = std::min(rowHeight, widget->sizeHint().height());
        widget->setGeometry(x, rowTop + (rowHeight - h) / 2, width, h);
        x += width + spacing;
    };
    auto natural = [](QWidget* widget) { return widget->sizeHint().width(); };
    place(zoomOut_, natural(zoomOut_));
    place(slider_, sliderWidth);
    place(zoomIn_, natural(zoomIn_));
    place(zoomText_, percentWidth);
    if (!windowText_->isHidden())
        place(windowText_, natural(windowText_));
    place(fit_, natural(fit_));
    place(center_, natural(center_));
    editDivider_ = x;
    x += 1 + spacing;
    place(edit_, natural(edit_));
    place(transients_, natural(transients_));

    // The trailing group, laid out from the right edge. In a narrow panel the texts that do
    // not fit are left out, the time first, rather than drawn over the menus.
    const int leadingEnd = x - spacing;
    int right = width() - paddingX;
    auto placeTrailing = [&](QWidget* widget) {
        const int w = natural(widget);
        const int h = std::min(rowHeight, widget->sizeHint().height());
        right -= w;
        widget->setGeometry(right, rowTop + (rowHeight - h) / 2, w, h);
        right -= spacing;
    };
    selectionDivider_ = -1;
    const bool selecting = !selection_->isHidden();
    if (selecting) {
        placeTrailing(clearSelection_);
        placeTrailing(playSelection_);
    }
    // Room for the texts between the menus and the buttons, each with its gap (and the
    // selection's divider).
    const int room = right - leadingEnd;
    const int selectionNeed = selecting ? natural(selection_) + 2 * spacing + 1 : 0;
    const int timeNeed = time_->isHidden() ? 0 : natural(time_) + spacing;
    const bool showSelection = selecting && selectionNeed <= room;
    const bool showTime = !time_->isHidden() && selectionNeed * showSelection + timeNeed <= room;
    if (selecting) {
        if (showSelection)
            placeTrailing(selection_);
        else
            selection_->setGeometry(0, 0, 0, 0);
        selectionDivider_ = right;
        right -= 1 + spacing;
    }
    if (showTime)
        placeTrailing(time_);
    else
        time_->setGeometry(0, 0, 0, 0);
    update();
}

void EditorControlRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.2f);
    const int top = paddingTop + (height() - paddingTop - dividerHeight) / 2;
    for (int x : {editDivider_, selectionDivider_}) {
        if (x >= 0)
            painter.fillRect(QRect(x, top, 1, dividerHeight), line);
    }
}
