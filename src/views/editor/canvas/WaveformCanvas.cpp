/*
 * Shows the zoomed waveform with its labels, cue markers, selection and playhead, and passes
 * pointer, wheel and pinch input to the state's cues, selection and viewport. Positions are
 * converted through contentWidth() and the scroll offset, for painting and hit testing alike. A
 * state change repaints the whole canvas, while playheadMoved() repaints a strip around the old
 * and new line, which needs the position paintOverlays() recorded. A press fills pressStart_, and
 * markerPress_ when it lands on a cue; moves and the release follow whichever was set.
 */
#include "views/editor/canvas/WaveformCanvas.h"

#include "audio/player/AudioPlayer.h"
#include "views/common/icons/ActivitySpinner.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/PaintBands.h"
#include "views/common/style/TextStyles.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/canvas/CueMarkerWithLabel.h"
#include "views/editor/controls/EditMenu.h"
#include "views/editor/controls/UnsavedChangesBarView.h"
#include "views/editor/geometry/WaveformTime.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double labelPaddingX = 4;
constexpr double labelPaddingY = 2;
constexpr double labelInset = 4;
constexpr double labelRadius = 3;
constexpr double legendPaddingX = 6;
constexpr double legendPaddingY = 3;
constexpr double legendRadius = 4;
constexpr double legendDot = 8;
constexpr double legendSpacing = 4;
constexpr double playheadWidth = 2;
constexpr double edgeWidth = 2;
// Scroll steps without precise deltas (wheels) count ten points per line.
constexpr double lineDelta = 10;
constexpr double smallestDelta = 0.001;
// A pinch's magnification as a scroll delta: spreading the fingers zooms in.
constexpr double pinchFactor = -50;
// The progress indicator at 70 % of its natural size.
constexpr double spinnerDiameter = 28;
constexpr double spinnerScale = 0.7;

QFont timeLabelFont(const QFont& base)
{
    // Digits of equal width, so the labels do not jitter while scrolling.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed font takes its size from the caption style, so the labels match the legend in size
    // though not in family.
    font.setPointSizeF(TextStyles::caption2Font(base).pointSizeF());
    return font;
}

QColor materialColor(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::Window), 0.7);
}

} // namespace

WaveformCanvas::WaveformCanvas(WaveformEditorState* state, QWidget* parent) : QWidget(parent), state_(state)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
    // Many window managers keep Alt-click (and Alt-drag) for moving windows: the menu's
    // command is the way that always arrives.
    setToolTip(QStringLiteral("Alt-click adds a cue point. Where the desktop takes Alt-click, "
                              "Edit ▸ Splice at Playhead adds one at the playhead."));
    // The bar and the label are children of the canvas, which deletes them with itself.
    bar_ = new UnsavedChangesBarView(state_, this);
    unreadable_ = new QLabel(this);
    unreadable_->setObjectName(QStringLiteral("unreadableText"));
    unreadable_->setAlignment(Qt::AlignCenter);
    unreadable_->setWordWrap(true);
    // The text lies over the canvas, so presses on it must fall through to the handlers below.
    unreadable_->setAttribute(Qt::WA_TransparentForMouseEvents);
    unreadable_->hide();
    spinnerTimer_.setInterval(activitySpinnerInterval);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        // The step wraps round, so the spinner turns on for as long as the timer runs.
        spinnerStep_ = (spinnerStep_ + 1) % activitySpinnerSteps;
        update();
    });
    connect(state_, &WaveformEditorState::stateChanged, this, &WaveformCanvas::stateChanged);
    // The painter keys its images by this number. The data can be replaced at the same address,
    // which a comparison of pointers would miss.
    connect(state_, &WaveformEditorState::stereoWaveformDataChanged, this, [this] { ++dataVersion_; });
    connect(state_, &WaveformEditorState::playbackPositionChanged, this, &WaveformCanvas::playheadMoved);
    // Called once by hand, since the state may already hold a waveform or an error before its
    // first signal.
    stateChanged();
}

WaveformCanvas::~WaveformCanvas() = default;

double WaveformCanvas::contentWidth() const
{
    // The width of the whole sample at this zoom: a canvas 500 wide at zoom 4 has 2000 points of
    // content. A fraction of the sample times this, less the scroll offset, is an x in the view.
    return double(width()) * state_->viewport().zoomLevel();
}

void WaveformCanvas::stateChanged()
{
    // A hidden canvas keeps its timer stopped; showEvent() starts it if the load is still running
    // by then.
    setSpinnerRunning(state_->isLoadingWaveform() && isVisible());
    bar_->refresh();
    placeBar();
    // Over an empty canvas only: a failed reload keeps the sample's earlier waveform in view.
    const std::optional<QString> error = state_->isLoadingWaveform() || state_->stereoWaveformData()
        ? std::nullopt
        : state_->waveformError();
    unreadable_->setText(error.value_or(QString()));
    unreadable_->setVisible(error.has_value());
    placeUnreadable();
    update();
}

void WaveformCanvas::placeUnreadable()
{
    unreadable_->setGeometry(rect().adjusted(12, 0, -12, 0));
}

void WaveformCanvas::placeBar()
{
    const QSize size = bar_->sizeHint();
    // The bar sits in the bottom right corner at its own preferred size, so it has to be placed
    // again when either that size or the canvas changes.
    const QRect frame(width() - size.width(), height() - size.height(), size.width(), size.height());
    if (bar_->geometry() != frame)
        bar_->setGeometry(frame);
}

void WaveformCanvas::setSpinnerRunning(bool running)
{
    // Starting a running timer would begin its interval anew, and frequent state changes could
    // then hold the spinner still.
    if (running && !spinnerTimer_.isActive())
        spinnerTimer_.start();
    else if (!running)
        spinnerTimer_.stop();
}

void WaveformCanvas::resizeEvent(QResizeEvent*)
{
    // The viewport works out what is visible from this width, so it is told before the children
    // are placed.
    state_->viewport().updateViewportWidth(width());
    placeBar();
    placeUnreadable();
}

void WaveformCanvas::showEvent(QShowEvent*)
{
    state_->viewport().updateViewportWidth(width());
    setSpinnerRunning(state_->isLoadingWaveform());
}

void WaveformCanvas::hideEvent(QHideEvent*)
{
    setSpinnerRunning(false);
}

// Gives the cue's x in the view, before any shift that keeps the marker inside the canvas. A cue
// without a time counts as 0, and an index out of range gives 0. A cue at 2 s of 10, with 2000
// points of content scrolled by 300, lies at 400 - 300 = 100.
double WaveformCanvas::cueMarkerX(int index) const
{
    const QList<CuePoint> cues = state_->cues().effectiveCuePoints();
    if (index < 0 || index >= cues.size())
        return 0;
    return cues[index].timePosition.value_or(0.0) / state_->canvasDuration() * contentWidth()
           - state_->viewport().scrollOffset();
}

WaveformCanvas::TextMeasures& WaveformCanvas::measures() const
{
    // Measuring fonts for each playhead strip would be wasteful, so the results are kept until the
    // widget's font changes. event() drops them when the platform's fonts may have changed.
    if (!measures_ || measures_->base != font()) {
        TextMeasures m;
        m.base = font();
        m.label = timeLabelFont(font());
        m.labelHeight = QFontMetricsF(m.label).height();
        m.legend = TextStyles::caption2Font(font());
        const QFontMetricsF legend(m.legend);
        m.legendHeight = legend.height();
        m.legendLeft = legend.horizontalAdvance(QStringLiteral("L"));
        m.legendRight = legend.horizontalAdvance(QStringLiteral("R"));
        measures_ = std::move(m);
    }
    return *measures_;
}

QRectF WaveformCanvas::labelBox(const QString& text, bool trailing) const
{
    TextMeasures& m = measures();
    auto found = m.labelAdvances.constFind(text);
    if (found == m.labelAdvances.cend()) {
        // Zooming and scrolling make new texts; the few on screen are all that is worth keeping.
        if (m.labelAdvances.size() >= 64)
            m.labelAdvances.clear();
        found = m.labelAdvances.insert(text, QFontMetricsF(m.label).horizontalAdvance(text));
    }
    // Painting and timeLabelRect() both take the box from here, so the reported rectangle is the
    // one drawn. The trailing label is placed from the right edge and grows leftwards with its
    // text.
    const QSizeF size(*found + 2 * labelPaddingX, m.labelHeight + 2 * labelPaddingY);
    return {QPointF(trailing ? width() - labelInset - size.width() : labelInset, labelInset), size};
}

QRectF WaveformCanvas::timeLabelRect(bool trailing) const
{
    const auto [start, end] = state_->viewport().visibleTimeRange(state_->canvasDuration());
    return labelBox(formatWaveformTime(trailing ? end : start), trailing);
}

double WaveformCanvas::markerTop() const
{
    // Markers begin 2 points below the time labels: a label text 12 high gives 4 + 12 + 4 + 2 =
    // 22. On a canvas 30 high the half height, 15, is used instead, which leaves the markers some
    // room.
    return std::min(labelInset + measures().labelHeight + 2 * labelPaddingY + 2, height() / 2.0);
}

QRectF WaveformCanvas::placedMarker(const CueMarkerWithLabel& marker, double x, double top) const
{
    QRectF frame = marker.frame(x, height() - top).translated(0, top);
    // Near an end the marker is moved inwards so that it stays whole: 14 wide at x = 3 it would
    // begin at -4 and is placed at 0. A marker as wide as the canvas or wider is left alone, as
    // the clamp's upper limit has to be no less than its lower one.
    if (frame.width() < width())
        frame.moveLeft(std::clamp(frame.left(), 0.0, width() - frame.width()));
    return frame;
}

QRectF WaveformCanvas::cueMarkerFrame(int index) const
{
    const QList<CuePoint> cues = state_->cues().effectiveCuePoints();
    if (index < 0 || index >= cues.size())
        return {};
    const CueMarkerWithLabel marker{index + 1, state_->cues().draggingCuePointID() == cues[index].id};
    return placedMarker(marker, cueMarkerX(index), markerTop());
}

// Returns the cue's ID instead of its index, which can shift when cues are added or removed. The
// test uses the placed frame, so a marker moved inwards at an edge is hit where it is seen.
std::optional<quint32> WaveformCanvas::cueAt(QPointF point) const
{
    const QList<CuePoint> cues = state_->cues().effectiveCuePoints();
    // Points of content per second, worked out once for the whole loop.
    const double scale = contentWidth() / state_->canvasDuration();
    const double top = markerTop();
    const double margin = CueMarkerWithLabel::hitMargin;
    // Later markers are drawn over earlier ones, so they are asked first.
    for (int i = int(cues.size()) - 1; i >= 0; --i) {
        const CueMarkerWithLabel marker{i + 1, state_->cues().draggingCuePointID() == cues[i].id};
        const double x = cues[i].timePosition.value_or(0.0) * scale - state_->viewport().scrollOffset();
        if (placedMarker(marker, x, top).adjusted(-margin, -margin, margin, margin).contains(point))
            return cues[i].id;
    }
    return std::nullopt;
}

QPointF WaveformCanvas::normalisedLocation(QPointF position) const
{
    // Without an area there is nothing to divide by, so the middle stands for the pointer.
    if (width() <= 0 || height() <= 0)
        return {0.5, 0.5};
    return {std::clamp(position.x() / width(), 0.0, 1.0), std::clamp(position.y() / height(), 0.0, 1.0)};
}

StereoWaveformPainter::Colors WaveformCanvas::colors() const
{
    return {colorFromName(QStringLiteral("cyan")), colorFromName(QStringLiteral("orange")), secondaryColor(),
            palette().color(QPalette::Highlight), QColor(Qt::gray)};
}

void WaveformCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor backdrop = withOpacity(secondaryColor(), 0.1);
    // A playhead's strip clear of the rounded corners meets only the frame's straight part,
    // whose pixels the outline covers whole: there the frame is filled as its rectangle, and
    // nothing is clipped to the outline. At a fractional pixel ratio the rectangle's edges would
    // fall inside device pixels, so the outline is used.
    const double ratio = devicePixelRatioF();
    const int corner = int(std::ceil(cornerRadius));
    const QRect dirty = event->rect() & rect();
    // right() is the last column inside the rectangle, so it has to be strictly less than the
    // first column of the right corner.
    const bool straight = ratio == std::floor(ratio) && dirty.left() >= corner && dirty.right() < width() - corner;
    QPainterPath frame;
    if (straight) {
        fillInBands(painter, dirty, backdrop, ratio);
    } else {
        frame.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(frame, backdrop);
    }
    if (state_->isLoadingWaveform()) {
        const double side = spinnerDiameter * spinnerScale;
        QRectF spinner(0, 0, side, side);
        spinner.moveCenter(QRectF(rect()).center());
        paintActivitySpinner(painter, spinner, spinnerStep_, palette().color(QPalette::WindowText));
        // While a load runs the labels, markers and playhead are left out, and the recorded
        // playhead position keeps its earlier value.
        return;
    }
    // Leaving the painter unclipped in the straight case lets the waveform painter draw the played
    // part directly from its image's leading columns.
    if (!straight)
        painter.setClipPath(frame);

    const auto& data = state_->stereoWaveformData();
    // The painter keeps this pointer into the state's data, so it is handed over again at each
    // paint that shows a waveform, before paint() uses it.
    waveform_.setData(data ? &*data : nullptr, dataVersion_);
    const AudioPlayer* player = state_->audioPlayer();
    std::optional<double> progress;
    // A stopped player leaves the progress empty, and the waveform is then drawn without a played
    // part.
    if (player && state_->isCurrentSample() && (player->isPlaying() || player->isPaused()))
        progress = state_->playerProgress();
    std::optional<double> window;
    // The seconds in view decide the drawing style: 10 s at zoom 100 shows 0.1 s, within the
    // detail window of 0.15 s, so lines are drawn. Without a known duration this stays empty and
    // the envelopes are used.
    if (const auto duration = state_->knownDuration())
        window = *duration / state_->viewport().zoomLevel();
    const StereoWaveformPainter::Frame waveformFrame{contentWidth(), double(height()),
                                                     state_->viewport().scrollOffset(),
                                                     double(width())};
    waveform_.paint(painter, waveformFrame, progress, window, colors(), devicePixelRatioF());

    // The region is passed instead of its bounding rectangle: two separate strips could have a
    // bounding box that meets a label neither of them touches.
    paintLabels(painter, event->region());
    paintOverlays(painter);
}

void WaveformCanvas::paintLabels(QPainter& painter, const QRegion& region)
{
    const auto [start, end] = state_->viewport().visibleTimeRange(state_->canvasDuration());
    // The window's ends change only when the view zooms or scrolls: their texts are made then.
    if (!labelTexts_ || labelTexts_->start != start || labelTexts_->end != end)
        labelTexts_ = LabelTexts{start, end, formatWaveformTime(start), formatWaveformTime(end)};
    const QColor material = materialColor(palette());
    const TextMeasures& m = measures();
    bool fontSet = false;
    // A playhead's strip mostly meets neither label nor the legend: those it misses are not
    // drawn.
    auto label = [&](const QString& text, bool trailing) {
        const QRectF box = labelBox(text, trailing);
        if (!region.intersects(box.toAlignedRect()))
            return;
        // The font is set by the first label that is really drawn, and not again for the second.
        if (!std::exchange(fontSet, true))
            painter.setFont(m.label);
        QPainterPath shape;
        shape.addRoundedRect(box, labelRadius, labelRadius);
        painter.fillPath(shape, material);
        painter.setPen(secondaryColor());
        painter.drawText(box, Qt::AlignCenter, text);
    };
    label(labelTexts_->startText, false);
    label(labelTexts_->endText, true);

    const auto& data = state_->stereoWaveformData();
    // The legend names the two channel colours, so a single channel has none.
    if (!data || !data->isStereo)
        return;
    const double textHeight = m.legendHeight;
    const double rowHeight = std::max(textHeight, legendDot);
    const double left = m.legendLeft;
    const double right = m.legendRight;
    // Dot, L, (4 points) dot, R, with 4 points between the items.
    const double contentWidth = legendDot + legendSpacing + left + legendSpacing + 4 + legendDot + legendSpacing + right;
    // The box is measured up from the bottom left corner. With letters 5 and 6 wide the content is
    // 8 + 4 + 5 + 4 + 4 + 8 + 4 + 6 = 43, and the padding makes the box 55 wide.
    const QRectF box(labelInset, height() - labelInset - rowHeight - 2 * legendPaddingY,
                     contentWidth + 2 * legendPaddingX, rowHeight + 2 * legendPaddingY);
    if (!region.intersects(box.toAlignedRect()))
        return;
    QPainterPath shape;
    shape.addRoundedRect(box, legendRadius, legendRadius);
    painter.fillPath(shape, material);
    painter.setFont(m.legend);
    const double middle = box.center().y();
    double x = box.left() + legendPaddingX;
    // dot() and text() both move x past what they drew plus the spacing, so the order of the calls
    // below is the layout. It has to match the sum that gave the box its width.
    auto dot = [&](const QColor& color) {
        QPainterPath circle;
        circle.addEllipse(QRectF(x, middle - legendDot / 2, legendDot, legendDot));
        painter.fillPath(circle, color);
        x += legendDot + legendSpacing;
    };
    auto text = [&](const QString& letter, double advance) {
        painter.setPen(secondaryColor());
        painter.drawText(QRectF(x, middle - textHeight / 2, advance, textHeight), Qt::AlignCenter, letter);
        x += advance + legendSpacing;
    };
    dot(colorFromName(QStringLiteral("cyan")));
    text(QStringLiteral("L"), left);
    x += 4;
    dot(colorFromName(QStringLiteral("orange")));
    text(QStringLiteral("R"), right);
}

// Returns the marker's image, drawn on first use. The reference should be used before the next
// call, which may empty the cache or add to it.
const QPixmap& WaveformCanvas::markerPixmap(const CueMarkerWithLabel& marker)
{
    const double ratio = devicePixelRatioF();
    const double markerHeight = height() - markerTop();
    // Height and ratio hold for the whole cache, so a change of either empties it and they need no
    // place in the key.
    if (markerHeight_ != markerHeight || markerRatio_ != ratio) {
        markers_.clear();
        markerHeight_ = markerHeight;
        markerRatio_ = ratio;
    }
    // Doubling leaves the lowest bit for the dragged colour: cue 3 has key 6 at rest and 7 while
    // dragged.
    const int key = marker.cueNumber * 2 + (marker.isDragging ? 1 : 0);
    auto found = markers_.find(key);
    if (found != markers_.end())
        return *found;
    const QRectF frame = marker.frame(0, markerHeight);
    QPixmap pixmap((frame.size() * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Painting at half the frame's width puts the marker's left edge at 0, so it fills the pixmap
    // exactly. paintOverlays() can then place the image by the top left corner of its frame.
    marker.paint(painter, frame.width() / 2, markerHeight);
    painter.end();
    return *markers_.insert(key, pixmap);
}

// The order is the stacking: the selected slice lies lowest, then the markers, then the selection,
// with the playhead on top.
void WaveformCanvas::paintOverlays(QPainter& painter)
{
    const double content = contentWidth();
    const double offset = state_->viewport().scrollOffset();
    const double h = height();
    const double duration = state_->canvasDuration();
    const QColor accent = palette().color(QPalette::Highlight);
    painter.setPen(Qt::NoPen);

    if (const auto selected = state_->selection().selectedSliceIndex()) {
        for (const Slice& slice : state_->computeSlices()) {
            // The slice is found by its own index, not by its place in the list.
            if (slice.index != *selected)
                continue;
            const double x0 = slice.startTime / duration * content - offset;
            const double w = slice.endTime / duration * content - offset - x0;
            // However short the slice or far the zoom out, it keeps at least one point of width
            // and stays visible.
            painter.fillRect(QRectF(x0, 0, w > 1 ? w : 1, h), withOpacity(accent, 0.15));
        }
    }

    const QList<CuePoint> cues = state_->cues().effectiveCuePoints();
    const double top = markerTop();
    for (int i = 0; i < cues.size(); ++i) {
        const double x = cues[i].timePosition.value_or(0.0) / duration * content - offset;
        // Off-screen markers cost nothing; their badges are at most a few points wide.
        if (x < -40 || x > width() + 40)
            continue;
        const CueMarkerWithLabel marker{i + 1, state_->cues().draggingCuePointID() == cues[i].id};
        painter.drawPixmap(placedMarker(marker, x, top).topLeft(), markerPixmap(marker));
    }

    // While a drag selects, its own ends; afterwards the range handed to the player.
    std::optional<SelectionRange> range;
    if (state_->selection().isDraggingSelection()) {
        if (const auto dragged = state_->selection().normalizedSelection())
            range = SelectionRange{dragged->first, dragged->second};
    } else if (const AudioPlayer* player = state_->audioPlayer()) {
        range = player->selectionRange();
    }
    if (range) {
        // The range is held as fractions of the sample: a start of 0.25 in 2000 points of content
        // scrolled by 300 is drawn at 200.
        const double x0 = range->start * content - offset;
        const double x1 = range->end * content - offset;
        const double w = x1 - x0;
        painter.fillRect(QRectF(x0, 0, w > 1 ? w : 1, h), withOpacity(accent, 0.25));
        // The edges are centred on the range's ends, so half of their width lies outside the fill.
        painter.fillRect(QRectF(x0 - edgeWidth / 2, 0, edgeWidth, h), accent);
        painter.fillRect(QRectF(x1 - edgeWidth / 2, 0, edgeWidth, h), accent);
    }

    const double playhead = playheadX();
    // The unrounded position and the ratio are kept, so playheadMoved() can round both positions
    // as this paint does.
    drawnPlayheadX_ = playhead;
    drawnRatio_ = devicePixelRatioF();
    // On whole device pixels: a move within one is not repainted (see playheadMoved()), so a
    // line drawn between two would differ from what a whole repaint draws.
    const double placed = std::round(playhead * drawnRatio_) / drawnRatio_;
    painter.fillRect(QRectF(placed - playheadWidth / 2, 0, playheadWidth, h), colorFromName(QStringLiteral("red")));
}

double WaveformCanvas::playheadX() const
{
    // May lie outside the view when the playhead is scrolled away.
    return state_->effectivePlayheadPosition() * contentWidth() - state_->viewport().scrollOffset();
}

void WaveformCanvas::playheadMoved()
{
    if (!isVisible())
        return;
    // A scroll that follows the playhead repaints everything through stateChanged.
    state_->followPlayhead(contentWidth());
    const double x = playheadX();
    // Before the first paint no ratio has been recorded, and the widget's own is used.
    const double ratio = drawnRatio_ > 0 ? drawnRatio_ : devicePixelRatioF();
    if (std::lround(x * ratio) == std::lround(drawnPlayheadX_ * ratio))
        return;
    // With a pixel to spare on either side for antialiasing.
    const int left = int(std::floor(std::min(x, drawnPlayheadX_) - playheadWidth / 2)) - 1;
    const int right = int(std::ceil(std::max(x, drawnPlayheadX_) + playheadWidth / 2)) + 1;
    update(QRect(left, 0, right - left, height()));
}

void WaveformCanvas::mousePressEvent(QMouseEvent* event)
{
    // Such a press sets no pressStart_, so it begins no gesture of its own. The base class gets
    // the event and decides whether it goes on to the parent.
    if (event->button() != Qt::LeftButton || state_->isLoadingWaveform()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF position = event->position();
    pressStart_ = position;
    markerPress_.reset();
    if (const auto id = cueAt(position)) {
        const QList<CuePoint> cues = state_->cues().effectiveCuePoints();
        const auto index = std::find_if(cues.begin(), cues.end(), [&](const CuePoint& c) { return c.id == *id; });
        // The scroll offset is added back to get the marker's place in the content. The drag is
        // measured from that fixed place, which stays valid if the view scrolls meanwhile.
        markerPress_ = MarkerPress{*id, cueMarkerX(int(index - cues.begin())) + state_->viewport().scrollOffset()};
        return;
    }
    // The press is reported as a drag of no length, so the selection learns of the gesture before
    // the first move.
    state_->selection().handleCanvasDragChanged({position, position}, contentWidth(), event->modifiers());
}

void WaveformCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressStart_ || !(event->buttons() & Qt::LeftButton))
        return;
    const WaveformSelection::CanvasDrag drag{*pressStart_, event->position()};
    if (markerPress_) {
        // Once past the threshold the drag stays one, even if the pointer returns to where it
        // began. Until then the cue does not move, so a slightly unsteady click leaves it in
        // place.
        if (!markerPress_->dragging && drag.distance() > WaveformSelection::selectionThreshold)
            markerPress_->dragging = true;
        // The handler gets the whole distance from the press, not the step since the last move, so
        // dropped or merged move events do not shift the result.
        if (markerPress_->dragging)
            state_->cues().handleCueDragChanged(drag.location.x() - drag.start.x(), markerPress_->id,
                                                markerPress_->contentX, contentWidth(), state_->canvasDuration());
        return;
    }
    state_->selection().handleCanvasDragChanged(drag, contentWidth(), event->modifiers());
}

void WaveformCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressStart_ || event->button() != Qt::LeftButton)
        return;
    const WaveformSelection::CanvasDrag drag{*pressStart_, event->position()};
    pressStart_.reset();
    // Both members are emptied before a handler runs, so whatever the handler sets off finds the
    // gesture already over.
    const std::optional<MarkerPress> marker = std::exchange(markerPress_, std::nullopt);
    if (marker && marker->dragging) {
        state_->cues().handleCueDragEnded();
        return;
    }
    // A marker pressed without being dragged is a click on the waveform there.
    state_->selection().handleCanvasDragEnded(drag, contentWidth(), event->modifiers());
}

void WaveformCanvas::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas are used where the device gives them. Otherwise the angle counts 120 to a wheel
    // notch, so 240 becomes 2 lines, or 20 points.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                        : QPointF(event->angleDelta()) / 120.0 * lineDelta;
    if (std::abs(delta.x()) > smallestDelta || std::abs(delta.y()) > smallestDelta)
        state_->viewport().handleScrollGesture({delta.x(), delta.y(), normalisedLocation(event->position()), false,
                                     event->modifiers()});
    // The step goes on to the views underneath as well.
    event->ignore();
}

bool WaveformCanvas::event(QEvent* event)
{
    // The labels' font comes from the platform's fixed font, which a theme can change without
    // the widget's own font changing.
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationFontChange)
        measures_.reset();
    // A pinch on a touchpad, where the platform reports one; it goes on to the views
    // underneath as well.
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // A magnification of 0.1 becomes a delta of -5, which takes the same path as a wheel step
        // but with the pinch flag set.
        const double delta = gesture->value() * pinchFactor;
        if (gesture->gestureType() == Qt::ZoomNativeGesture && std::abs(delta) > smallestDelta)
            state_->viewport().handleScrollGesture(
                {0, delta, normalisedLocation(gesture->position()), true, gesture->modifiers()});
    }
    return QWidget::event(event);
}

// The caller owns the menu. Its parent is the canvas, but deleting a child first takes it off its
// parent's list, so it is not deleted twice.
std::unique_ptr<QMenu> WaveformCanvas::contextMenuAt(QPointF point)
{
    auto menu = std::make_unique<QMenu>(this);
    if (const auto id = cueAt(point)) {
        QAction* remove = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), colorFromName(QStringLiteral("red"))),
                                          QStringLiteral("Delete Cue Point"));
        QPointer<WaveformEditorState> state(state_);
        const quint32 cue = *id;
        // The cue is captured by ID and the state through a QPointer, so the action still finds
        // the right cue after the list has changed and does nothing once the state is gone. With
        // the menu as context, the connection ends when the menu does.
        connect(remove, &QAction::triggered, menu.get(), [state, cue] {
            if (state)
                state->cues().deleteCuePoint(cue, true);
        });
        return menu;
    }
    fillEditMenu(menu.get(), state_);
    return menu;
}

void WaveformCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    if (state_->isLoadingWaveform())
        return;
    const std::unique_ptr<QMenu> menu = contextMenuAt(event->pos());
    // exec() returns after the menu has closed, so the menu outlives its actions and is deleted at
    // the end of this method.
    menu->exec(event->globalPos());
}
