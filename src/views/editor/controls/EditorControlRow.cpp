/*
 * Builds the row's widgets once, then keeps their content and geometry in step with the editor
 * state. State changes lead to refresh() and playback positions to refreshTime(); both write the
 * texts first, then call layoutChildren() only if layoutKey() differs from the last one laid out.
 * layoutChildren() asks fit() which parts have room and keeps the answer in fitted_, which
 * addMovedControls() reads when the Edit menu opens. While the row is hidden, these updates only
 * set stale_, and showEvent() catches up.
 */
#include "views/editor/controls/EditorControlRow.h"

#include "audio/player/AudioPlayer.h"
#include "audio/transients/TransientSensitivity.h"
#include "platform/Printf.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/common/widgets/TimeReadout.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/controls/EditMenu.h"
#include "views/editor/geometry/WaveformTime.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr int iconSize = 16;

// The symbol's name is kept as a property because an icon cannot be asked for it; setSymbol()
// compares against it.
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
    // This replaces the style sheet set by makeButton(), so the border and background rules have
    // to be repeated. Without the indicator rule the arrow would take up width.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         "QToolButton::menu-indicator { image: none; width: 0px; }"));
    return button;
}

QFont captionFont(const QFont& base)
{
    // Digits of equal width: the numbers change while the user zooms and plays.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Only the size comes from the caption font; the family stays the system's fixed one.
    font.setPointSizeF(TextStyles::captionFont(base).pointSizeF());
    return font;
}

template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const QColor& color)
{
    auto* label = new Label(parent);
    label->setFont(captionFont(parent->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Called at each refresh with a selection, so an unchanged symbol returns before a new icon is
// made.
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
    connect(zoomOut_, &QToolButton::clicked, &state_->viewport(), &WaveformViewport::zoomOut);

    slider_ = new QSlider(Qt::Horizontal, this);
    // The slider counts in whole steps while the viewport takes a fraction: step 2500 of 10000
    // sets 0.25.
    slider_->setRange(0, sliderSteps);
    slider_->setFocusPolicy(Qt::NoFocus);
    // Programmatic values are set with the slider's signals blocked, so only the user's moves
    // come back here.
    connect(slider_, &QSlider::valueChanged, state_,
            [this](int value) { state_->viewport().setZoomSliderValue(double(value) / sliderSteps); });

    zoomIn_ = makeButton(this, QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"));
    connect(zoomIn_, &QToolButton::clicked, &state_->viewport(), &WaveformViewport::zoomIn);

    zoomText_ = makeLabel(this, secondaryColor());
    windowText_ = makeLabel(this, tertiaryColor());

    fit_ = makeButton(this, QStringLiteral("arrow.left.and.right.square"), QStringLiteral("Fit to view"));
    connect(fit_, &QToolButton::clicked, &state_->viewport(), &WaveformViewport::fitToView);
    center_ = makeButton(this, QStringLiteral("scope"), QStringLiteral("Center on playhead"));
    connect(center_, &QToolButton::clicked, state_, &WaveformEditorState::centerOnPlayhead);

    editMenu_ = new QMenu(this);
    // Filled at each opening, so the enabled states and the controls moved in from a narrow row
    // are those of that moment. The moved ones must come second, since fillEditMenu() clears the
    // menu.
    connect(editMenu_, &QMenu::aboutToShow, this, [this] {
        fillEditMenu(editMenu_, state_);
        addMovedControls();
    });
    edit_ = makeMenuButton(this, QStringLiteral("Edit"), QStringLiteral("scissors"),
                           QStringLiteral("Edit sample: splice, cut, crop, fade"), editMenu_);

    // The title and icon given here serve when the menu hangs in the Edit menu as a submenu; the
    // row's own button has its own.
    transientsMenu_ = new QMenu(QStringLiteral("Transients"), this);
    transientsMenu_->setIcon(SymbolIcons::icon(QStringLiteral("waveform.badge.plus")));
    QPointer<WaveformEditorState> target(state_);
    for (TransientSensitivity sensitivity : allTransientSensitivities()) {
        QAction* action = transientsMenu_->addAction(toString(sensitivity) + QStringLiteral(" Sensitivity"));
        connect(action, &QAction::triggered, this, [target, sensitivity] {
            if (target)
                target->commands().autoDetectTransients(sensitivity);
        });
    }
    transients_ = makeMenuButton(this, QStringLiteral("Transients"), QStringLiteral("waveform.badge.plus"),
                                 QStringLiteral("Auto-detect transients and add splice points"), transientsMenu_);

    time_ = makeLabel<TimeReadout>(this, secondaryColor());
    selection_ = makeLabel(this, palette().color(QPalette::Highlight));
    playSelection_ = makeButton(this, QStringLiteral("play.fill"), QStringLiteral("Play selection"));
    connect(playSelection_, &QToolButton::clicked, &state_->selection(), &WaveformSelection::togglePlaySelection);
    clearSelection_ = makeButton(this, QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear selection"));
    connect(clearSelection_, &QToolButton::clicked, &state_->selection(), &WaveformSelection::clear);

    for (QToolButton* menuButton : {edit_, transients_})
        menuButton->setFont(TextStyles::captionFont(menuButton->font()));
    // Connected after all widgets exist, because refresh() and refreshTime() use them without null
    // checks.
    connect(state_, &WaveformEditorState::stateChanged, this, &EditorControlRow::refresh);
    connect(state_, &WaveformEditorState::playbackPositionChanged, this, &EditorControlRow::refreshTime);
    // A widget under construction is not visible yet, so this only marks the row stale; the first
    // show fills it.
    refresh();
}

void EditorControlRow::refresh()
{
    // A hidden row (the editor in the collapsed panel) catches up when it is shown.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    const double zoom = state_->viewport().zoomLevel();
    zoomOut_->setEnabled(!(zoom <= WaveformViewport::minZoom));
    zoomIn_->setEnabled(!(zoom >= WaveformViewport::maxZoom));
    {
        // Without the blocker the rounded step would go back to the viewport and replace the exact
        // zoom.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(int(std::lround(state_->viewport().zoomSliderValue() * sliderSteps)));
    }
    // The fraction is cut off, not rounded: a zoom of 1.999 shows as 199%.
    zoomText_->setText(QString::number(static_cast<long long>(zoom * 100)) + QLatin1Char('%'));
    const auto duration = state_->knownDuration();
    // Shown by layoutChildren(), where there is room.
    wantsWindowText_ = zoom > 1 && duration;
    // The visible window is the duration divided by the zoom: a duration of 10 at zoom 4 gives
    // 2.5. At zoom 1 or with no known duration the text is not wanted, and the old one stays
    // unseen.
    if (wantsWindowText_)
        windowText_->setText(QLatin1Char('(') + formatWindowDuration(*duration / zoom) + QLatin1Char(')'));

    // Has to come before layoutKey(), which reads wantsTime_ and the time's text.
    showTime();

    const AudioPlayer* player = state_->audioPlayer();
    const auto range = player ? player->selectionRange() : std::nullopt;
    wantsSelection_ = range.has_value();
    if (range) {
        // The range holds fractions of the audio, so a start of 0.25 in an effective duration of 8
        // is shown as the time 2.
        const double shown = state_->work().effectiveDuration();
        selection_->setText(formatWaveformTime(range->start * shown) + QStringLiteral(" - ")
                            + formatWaveformTime(range->end * shown));
        setSymbol(playSelection_, state_->selection().playSelectionSymbol());
    }
    // wantsSelection_ and the other flags are part of the key, so a text appearing or going away
    // forces a layout even at the same size.
    if (layoutKey() != laidOut_)
        layoutChildren();
}

void EditorControlRow::refreshTime()
{
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    showTime();
    // A new time every poll while playing, mostly of the same length: no new layout then.
    if (layoutKey() != laidOut_)
        layoutChildren();
}

// The player's position is used as it is while it holds the current sample. Otherwise the parked
// playhead, a fraction, is scaled by the duration: 0.5 of 8 gives 4. With neither, wantsTime_
// turns false and the label keeps its old text until the layout hides it.
void EditorControlRow::showTime()
{
    const AudioPlayer* player = state_->audioPlayer();
    const auto duration = state_->knownDuration();
    std::optional<double> time;
    if (player && state_->isCurrentSample())
        time = player->playbackPosition();
    else if (const auto parked = state_->playheadPosition(); parked && duration)
        time = *parked * *duration;
    // Shown by layoutChildren(), where there is room.
    wantsTime_ = time.has_value();
    if (time)
        time_->setText(formatWaveformTime(*time));
}

void EditorControlRow::addMovedControls()
{
    // A narrow row's controls that moved here, after the edit commands.
    if (fitted_.viewInMenu) {
        editMenu_->addSeparator();
        // The entries click the hidden buttons themselves, so both ways share one connection.
        for (QToolButton* button : {fit_, center_}) {
            QAction* action = editMenu_->addAction(button->icon(), button->toolTip());
            connect(action, &QAction::triggered, button, &QToolButton::click);
        }
    }
    if (fitted_.transientsInMenu) {
        editMenu_->addSeparator();
        // The same menu object the Transients button opens, so its actions need no second wiring.
        editMenu_->addMenu(transientsMenu_);
    }
}

void EditorControlRow::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

// Works out which parts a row of the given width can show, without touching a widget. The size
// hints must already reflect the current texts. After the last step the narrowest form is returned
// whether or not it fits.
EditorControlRow::Fit EditorControlRow::fit(int width) const
{
    const auto natural = [](const QWidget* widget) { return widget->sizeHint().width(); };
    const bool window = wantsWindowText_;
    const bool selecting = wantsSelection_;
    const bool time = wantsTime_;
    // What the row needs with the choices made so far, gaps included.
    const auto need = [&](const Fit& f) {
        // Each part is followed by its gap; the divider before Edit is one point wide.
        int total = 2 * paddingX + natural(zoomOut_) + natural(zoomIn_) + 1 + natural(edit_) + 5 * spacing;
        // The five gaps counted above belong to the two zoom buttons, the percentage, the divider
        // and Edit. The percentage normally has a fixed width, so its neighbours stay put as the
        // number changes.
        total += f.narrowPercent ? natural(zoomText_) : percentWidth;
        if (f.slider > 0)
            total += f.slider + spacing;
        if (f.windowText)
            total += natural(windowText_) + spacing;
        if (!f.viewInMenu)
            total += natural(fit_) + natural(center_) + 2 * spacing;
        if (!f.transientsInMenu)
            total += natural(transients_) + spacing;
        if (selecting) {
            // The single point is the selection's divider; the three gaps go with play, clear and
            // that divider. This sum must match what layoutChildren() places.
            total += natural(playSelection_) + natural(clearSelection_) + 1 + 3 * spacing;
            if (f.selectionText)
                total += natural(selection_) + spacing;
        }
        if (f.timeText)
            total += natural(time_) + spacing;
        return total;
    };
    // What gives way, in this order, until the row fits: the slider shrinks, the window's
    // length goes, the Transients menu moves into the Edit menu, the slider goes (the buttons
    // beside it zoom as well), the view buttons move into the Edit menu, the percentage takes
    // only its text's width, and last the texts at the trailing end, the playhead's time before
    // the selection's. No button is ever cut.
    Fit f{sliderWidth, window, false, false, false, selecting, time};
    // Measured with everything shown at full width, so a row that is wide enough returns here
    // unchanged.
    const int over = need(f) - width;
    if (over <= 0)
        return f;
    // Being 40 over shrinks the slider from 150 to 110. Being 120 over would leave 30, so it stops
    // at 60 and the steps below find the rest.
    f.slider = std::max(sliderMinimumWidth, sliderWidth - over);
    const std::function<void(Fit&)> steps[] = {
        [](Fit& next) { next.windowText = false; },    [](Fit& next) { next.transientsInMenu = true; },
        [](Fit& next) { next.slider = 0; },            [](Fit& next) { next.viewInMenu = true; },
        [](Fit& next) { next.narrowPercent = true; },  [](Fit& next) { next.timeText = false; },
        [](Fit& next) { next.selectionText = false; },
    };
    for (const auto& step : steps) {
        // Tested before each step, so nothing more is given up than the width demands.
        if (need(f) <= width)
            break;
        // Example: with the slider at 60 and the row 30 over, dropping a window text that takes 70
        // with its gap leaves 40 free, and the slider grows to 100. Once a step has set the slider
        // to 0 it stays hidden, even if later steps free more room.
        step(f);
        // Room given back goes to the slider again, up to its full width.
        if (f.slider > 0)
            f.slider = std::min(sliderWidth, f.slider + std::max(0, width - need(f)));
    }
    return f;
}

// Qt marks the widget visible before it sends this event, so refresh() runs through instead of
// marking the row stale again.
void EditorControlRow::showEvent(QShowEvent*)
{
    if (stale_)
        refresh();
}

EditorControlRow::LayoutKey EditorControlRow::layoutKey() const
{
    // A text that is not wanted counts as −1, which keeps it apart from a wanted but empty one, 0.
    // Going from 4 to 5 characters changes the key; 4 other characters do not.
    const auto length = [](bool wanted, const auto* label) { return wanted ? label->text().size() : -1; };
    return {size(), length(true, zoomText_), length(wantsWindowText_, windowText_), length(wantsTime_, time_),
            length(wantsSelection_, selection_)};
}

// Places the leading group from the left and the trailing group from the right edge, with the
// parts fit() chose. It also runs for a hidden row when that is resized.
void EditorControlRow::layoutChildren()
{
    const Fit f = fit(width());
    fitted_ = f;
    // Recorded here, so that the next refresh with an equal key can skip the layout.
    laidOut_ = layoutKey();
    const int rowTop = paddingTop;
    // A row lower than its top padding would otherwise give a negative height.
    const int rowHeight = std::max(0, height() - paddingTop);
    int x = paddingX;
    auto place = [&](QWidget* widget, int width) {
        const int h = std::min(rowHeight, widget->sizeHint().height());
        // Centres the widget in the row: a height of 22 in a row of 32 starts 5 below its top.
        widget->setGeometry(x, rowTop + (rowHeight - h) / 2, width, h);
        x += width + spacing;
    };
    auto natural = [](QWidget* widget) { return widget->sizeHint().width(); };
    // Parts that give way are hidden, not squeezed; they come back when there is room.
    const auto show = [](QWidget* widget, bool shown) {
        // isVisibleTo() the parent tells whether the widget itself is hidden, even while the whole
        // row is; isVisible() would then be false for all of them.
        if (widget->isVisibleTo(widget->parentWidget()) != shown)
            widget->setVisible(shown);
    };
    place(zoomOut_, natural(zoomOut_));
    show(slider_, f.slider > 0);
    if (f.slider > 0)
        place(slider_, f.slider);
    place(zoomIn_, natural(zoomIn_));
    place(zoomText_, f.narrowPercent ? natural(zoomText_) : percentWidth);
    show(windowText_, f.windowText);
    if (f.windowText)
        place(windowText_, natural(windowText_));
    show(fit_, !f.viewInMenu);
    show(center_, !f.viewInMenu);
    if (!f.viewInMenu) {
        place(fit_, natural(fit_));
        place(center_, natural(center_));
    }
    // Only the position is kept; paintEvent() draws the line, and the step after it leaves room
    // for its one point.
    editDivider_ = x;
    x += 1 + spacing;
    place(edit_, natural(edit_));
    show(transients_, !f.transientsInMenu);
    if (!f.transientsInMenu)
        place(transients_, natural(transients_));

    // The trailing group, laid out from the right edge.
    int right = width() - paddingX;
    auto placeTrailing = [&](QWidget* widget) {
        const int w = natural(widget);
        const int h = std::min(rowHeight, widget->sizeHint().height());
        right -= w;
        widget->setGeometry(right, rowTop + (rowHeight - h) / 2, w, h);
        right -= spacing;
    };
    // Stays −1 without a selection, and paintEvent() then skips this divider.
    selectionDivider_ = -1;
    show(clearSelection_, wantsSelection_);
    show(playSelection_, wantsSelection_);
    show(selection_, wantsSelection_ && f.selectionText);
    if (wantsSelection_) {
        // Placed from right to left, so clear ends up outermost with play and the times before it.
        // In a row 500 wide, a clear button of 20 starts at 468 and the next widget ends at 456.
        placeTrailing(clearSelection_);
        placeTrailing(playSelection_);
        if (f.selectionText)
            placeTrailing(selection_);
        // The position is already one gap to the left of the last widget placed, so the line falls
        // between the selection's group and the time.
        selectionDivider_ = right;
        right -= 1 + spacing;
    }
    show(time_, f.timeText);
    if (f.timeText)
        placeTrailing(time_);
    // The dividers are painted by the row itself, so moving the children alone would not be sure
    // to redraw them.
    update();
}

void EditorControlRow::paintEvent(QPaintEvent* event)
{
    // Centres the line below the top padding: in a row 40 high it starts at 8 + (40 − 8 − 16) / 2
    // = 16.
    const int top = paddingTop + (height() - paddingTop - dividerHeight) / 2;
    const std::array<int, 2> dividers{editDivider_, selectionDivider_};
    auto divider = [&](int x) { return QRect(x, top, 1, dividerHeight); };
    // The time readout repaints at every frame while playing: no painter when only it does.
    if (std::none_of(dividers.begin(), dividers.end(),
                     [&](int x) { return x >= 0 && event->region().intersects(divider(x)); }))
        return;
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.2f);
    for (int x : dividers) {
        if (x >= 0)
            painter.fillRect(divider(x), line);
    }
}
