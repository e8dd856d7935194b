/*
 * Feeds and lays out the row of playback controls: clicks and slider gestures go to the model, and
 * the model's signals bring the widgets up to date. refresh() sets symbols, tooltips and geometry
 * when the state changes, while refreshPosition() touches only the slider and the time label. The
 * latter is also run by the follower, which is active only while the bar is shown. No QLayout is
 * used: layoutChildren() places the children by hand and has to run again when the width or a size
 * hint changes.
 */
#include "views/player/TransportBar.h"

#include "audio/player/PositionFollower.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/PlaybackModePicker.h"
#include "views/player/PositionSlider.h"
#include "views/player/SampleInfoView.h"

#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// A fixed width for stop and play/pause, so that swapping the play and pause icons does not shift
// the row.
constexpr int transportButtonWidth = 24;
constexpr int transportIconSize = 20;

QToolButton* makeButton(QWidget* parent, const QString& objectName, int iconSize)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize({iconSize, iconSize});
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace

TransportBar::TransportBar(FloatingPlayerState* model, QWidget* parent) : QWidget(parent), model_(model)
{
    stopButton_ = makeButton(this, QStringLiteral("stop"), transportIconSize);
    stopButton_->setToolTip(QStringLiteral("Stop and return to start"));
    stopButton_->setIcon(SymbolIcons::icon(QStringLiteral("stop.fill")));
    connect(stopButton_, &QToolButton::clicked, model_, &FloatingPlayerState::stop);

    playPauseButton_ = makeButton(this, QStringLiteral("playPause"), transportIconSize);
    connect(playPauseButton_, &QToolButton::clicked, model_, &FloatingPlayerState::playPause);

    modePicker_ = new PlaybackModePicker(model_, this);
    infoView_ = new SampleInfoView(model_, this);

    slider_ = new PositionSlider(this);
    slider_->setObjectName(QStringLiteral("position"));
    // Every user gesture (drag, click on the groove, keys, wheel) arrives as an action with
    // the thumb already moved; values set from the polled position trigger none.
    connect(slider_, &QSlider::actionTriggered, this, [this] {
        // sliderPosition(), not value(): Qt emits actionTriggered before the new position is
        // passed on to the value, which is still the old one here.
        model_->sliderMovedByUser(slider_->sliderPosition());
    });

    positionLabel_ = new QLabel(this);
    positionLabel_->setObjectName(QStringLiteral("positionText"));
    QFont caption = textFont(TextStyle::caption, font());
    caption.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    positionLabel_->setFont(caption);
    QPalette secondary = positionLabel_->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor());
    positionLabel_->setPalette(secondary);

    expandButton_ = makeButton(this, QStringLiteral("expand"), 16);
    connect(expandButton_, &QToolButton::clicked, model_, &FloatingPlayerState::toggleExpanded);

    connect(model_, &FloatingPlayerState::changed, this, &TransportBar::refresh);
    connect(model_, &FloatingPlayerState::expandedChanged, this, &TransportBar::refresh);
    connect(model_, &FloatingPlayerState::positionChanged, this, &TransportBar::refreshPosition);
    // Made after slider_, whose width the callback reads at each call, so a resized bar is
    // reckoned with at once.
    follower_ = new PositionFollower(model_->audioPlayer(), [this](double position) {
        return model_->secondsToNextChange(position, slider_->width());
    }, [this] { refreshPosition(); }, this);
    // Both need every child to exist, so they come last.
    refresh();
    refreshPosition();
}

TransportBar::~TransportBar()
{
    // Before the slider it measures goes with the other children.
    follower_->setFollowing(false);
}

void TransportBar::refresh()
{
    const QString symbol = model_->playPauseSymbol();
    // The property remembers which symbol the icon was made from, so a refresh that leaves it the
    // same makes no new icon. On a new button it is empty, and the first refresh sets one.
    if (playPauseButton_->property("symbol").toString() != symbol) {
        playPauseButton_->setProperty("symbol", symbol);
        playPauseButton_->setIcon(SymbolIcons::icon(symbol));
    }
    playPauseButton_->setToolTip(model_->playPauseHelp());
    const QString expand = model_->expandSymbol();
    if (expandButton_->property("symbol").toString() != expand) {
        expandButton_->setProperty("symbol", expand);
        expandButton_->setIcon(SymbolIcons::icon(expand));
    }
    expandButton_->setToolTip(model_->expandHelp());
    layoutChildren();
}

void TransportBar::refreshPosition()
{
    // Changing the range or value here is no user action: listeners to the slider's signals hear
    // nothing of it, and the thumb still moves on screen.
    const QSignalBlocker blocker(slider_);
    const int maximum = model_->sliderMaximum();
    const int value = model_->sliderValue();
    // The thumb under the user's pointer is theirs until they let go. Otherwise it moves when
    // it would move by a pixel: a long file's slider is not redrawn at every poll.
    auto pixel = [this](int v) {
        // With a range of 0 to 1000 across 200 pixels, values 500 and 502 both give pixel 100 and
        // cause no redraw, while 503 rounds to 101.
        return QStyle::sliderPositionFromValue(slider_->minimum(), slider_->maximum(), v, slider_->width());
    };
    if (maximum != slider_->maximum()) {
        // The maximum goes first, because setValue() clamps to the range: going from 100 to 500
        // with a value of 300, the other order would leave the thumb at 100. This branch applies
        // even while the thumb is held.
        slider_->setMaximum(maximum);
        slider_->setValue(value);
    } else if (!slider_->isSliderDown() && pixel(value) != pixel(slider_->value())) {
        slider_->setValue(value);
    }
    // Cut to whole seconds, so 61.2 and 61.9 are both 61 and the text is made once for them. The
    // label follows playback even while the user holds the thumb.
    const auto second = qint64(model_->audioPlayer()->playbackPosition());
    if (second != shownSecond_) {
        shownSecond_ = second;
        positionLabel_->setText(model_->positionText());
    }
}

int TransportBar::contentHeight() const
{
    // The tallest of these sets the row's height, within which layoutChildren() centres each
    // child.
    return std::max({infoView_->sizeHint().height(), modePicker_->sizeHint().height(),
                     playPauseButton_->sizeHint().height(), slider_->sizeHint().height()});
}

QSize TransportBar::sizeHint() const
{
    // Room for the sample info at its full width, plus 400 for the other controls, gaps and side
    // padding.
    return {infoView_->sizeHint().width() + 400, contentHeight() + 2 * paddingY};
}

void TransportBar::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

bool TransportBar::event(QEvent* event)
{
    // Qt posts this to the parent when a child's size hint changes, such as a label with longer
    // text. With no QLayout to answer it, the bar does so itself.
    if (event->type() == QEvent::LayoutRequest)
        layoutChildren();
    return QWidget::event(event);
}

void TransportBar::showEvent(QShowEvent*)
{
    // What played while the bar was hidden shows at once.
    refreshPosition();
    follower_->setFollowing(true);
}

void TransportBar::hideEvent(QHideEvent*)
{
    // Hidden, the bar no longer follows the position; showEvent() catches up before it follows
    // again.
    follower_->setFollowing(false);
}

void TransportBar::layoutChildren()
{
    const int h = contentHeight();
    const int top = paddingY;
    // At least as wide as "00:00", so that the controls beside it do not jitter as the digits
    // change; a longer text widens it.
    const int positionWidth = std::max(positionLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00:00")),
                                       positionLabel_->sizeHint().width());
    const int pickerWidth = modePicker_->sizeHint().width();
    const int expandWidth = expandButton_->sizeHint().width();
    const int fixed = 2 * transportButtonWidth + pickerWidth + positionWidth + expandWidth;
    // Eight elements (the flexible space among them) with seven gaps.
    const int rest = width() - 2 * paddingX - fixed - 7 * spacing;
    // The slider gives way down to its least width before the sample's name is cut: a short
    // slider still seeks, a name cut to its ellipsis tells nothing.
    const int infoNeed = infoView_->sizeHint().width();
    // Taking limits of 100 and 300 as an example and a name needing 200: a rest of 450 gives the
    // slider 250 and the name 200; a rest of 250 holds the slider at 100 and cuts the name to 150;
    // a rest of 600 stops the slider at 300 and leaves 100 as free space.
    const int sliderWidth = std::clamp(rest - infoNeed, sliderMinWidth, sliderMaxWidth);
    // The lower bound of 0 keeps the width from going negative when the rest is less than the
    // slider's least width.
    const int infoWidth = std::clamp(rest - sliderWidth, 0, infoNeed);

    int x = paddingX;
    auto place = [&](QWidget* widget, int w, int childHeight) {
        // Centres the child in the row, then moves x past it and one gap, so the order of the
        // calls is the order on screen.
        widget->setGeometry(x, top + (h - childHeight) / 2, w, childHeight);
        x += w + spacing;
    };
    place(stopButton_, transportButtonWidth, stopButton_->sizeHint().height());
    place(playPauseButton_, transportButtonWidth, playPauseButton_->sizeHint().height());
    place(modePicker_, pickerWidth, modePicker_->sizeHint().height());
    place(infoView_, infoWidth, infoView_->sizeHint().height());
    // Starts again from the right edge, counting back over the last three widgets and their gaps.
    // Whatever width is left over therefore falls between the sample info and the slider, and the
    // right-hand group stays at the edge.
    x = width() - paddingX - expandWidth - spacing - positionWidth - spacing - sliderWidth;
    place(slider_, sliderWidth, slider_->sizeHint().height());
    place(positionLabel_, positionWidth, positionLabel_->sizeHint().height());
    place(expandButton_, expandWidth, expandButton_->sizeHint().height());
}
