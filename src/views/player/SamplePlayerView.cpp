#include "views/player/SamplePlayerView.h"

#include "audio/player/PositionFollower.h"
#include "views/common/icons/ActivitySpinner.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/player/CuePointMarker.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/WaveformBarsView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
constexpr double spinnerScale = 0.7;
constexpr double spinnerDiameter = 28;
constexpr int playButtonInset = 8;
constexpr int labelInset = 4;
constexpr int labelPadX = 6;
constexpr int labelPadY = 2;
constexpr double playheadWidth = 2;
}

SamplePlayerView::SamplePlayerView(SamplePtr sample, SampleLibraryPtr library, AudioPlayer* audioPlayer,
                                   WaveformGenerator* generator, QWidget* parent)
    : SampleView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(panelHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    model_ = new SamplePlayerState(audioPlayer, std::move(sample), std::move(library), generator, this);

    playButton_ = new QToolButton(this);
    playButton_->setObjectName(QStringLiteral("play"));
    playButton_->setAutoRaise(true);
    playButton_->setIconSize({18, 18});
    playButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(playButton_, &QToolButton::clicked, model_, &SamplePlayerState::pressPlayButton);

    spinnerTimer_.setInterval(activitySpinnerInterval);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % activitySpinnerSteps;
        update();
    });
    connect(model_, &SamplePlayerState::changed, this, &SamplePlayerView::refresh);
    follower_ = new PositionFollower(audioPlayer, [this](double position) {
        return model_->secondsToNextChange(position, bandRect().width() * drawnRatio());
    }, [this] { positionMoved(); }, this);
    refresh();
}

SamplePlayerView::~SamplePlayerView()
{
    // Before the model it asks goes with the other children.
    follower_->setFollowing(false);
}

void SamplePlayerView::setSample(SamplePtr sample, SampleLibraryPtr library)
{
    model_->setSample(std::move(sample), std::move(library));
}

bool SamplePlayerView::showsWaveform() const
{
    return !model_->isLoadingWaveform() && !model_->waveformError();
}

void SamplePlayerView::refresh()
{
    const QString symbol = model_->playButtonSymbol();
    if (playButton_->property("symbol").toString() != symbol) {
        playButton_->setProperty("symbol", symbol);
        playButton_->setIcon(SymbolIcons::icon(symbol));
    }
    // The button lives in the waveform area; after a failure it stays so the sample can be played.
    playButton_->setVisible(!model_->isLoadingWaveform());
    if (model_->isLoadingWaveform() && isVisible())
        spinnerTimer_.start();
    else
        spinnerTimer_.stop();
    update();
}

std::pair<int, qint64> SamplePlayerView::positionKey(double ratio) const
{
    const double x = bandRect().width() * model_->playbackFraction() * ratio;
    // The label shows whole seconds, and only for the current sample; its other changes come
    // with changed(). Compared without making the text, at every poll.
    const qint64 second = model_->isCurrentSample() ? qint64(model_->audioPlayer()->playbackPosition()) : -1;
    return {int(std::lround(x)), second};
}

void SamplePlayerView::positionMoved()
{
    // A long file's playhead moves a pixel only every few seconds, and the label every second.
    const auto key = positionKey(drawnRatio());
    if (key == drawnPosition_)
        return;
    // Nothing that follows the position drawn yet: no strip to tell.
    if (!(drawnRatio_ > 0)) {
        update();
        return;
    }
    // A short sample's playhead moves at every frame: only what it crossed is repainted, the
    // played part's edge and the playhead line, a pixel to spare on either side for antialiasing.
    // A move within its pixel is repainted too when the label's is, as a whole repaint would.
    QRegion dirty;
    const QRectF band = bandRect();
    const double x = band.left() + band.width() * model_->playbackFraction();
    if (x != drawnPlayheadX_) {
        const int left = int(std::floor(std::min(x, drawnPlayheadX_) - playheadWidth / 2)) - 1;
        const int right = int(std::ceil(std::max(x, drawnPlayheadX_) + playheadWidth / 2)) + 1;
        dirty += QRect(left, 0, right - left, height());
    }
    if (key.second != drawnPosition_.second)
        dirty += (drawnLabel_ | timeLabelRect()).adjusted(-1, -1, 1, 1);
    update(dirty);
}

double SamplePlayerView::drawnRatio() const
{
    return drawnRatio_ > 0 ? drawnRatio_ : devicePixelRatioF();
}

QRectF SamplePlayerView::bandRect() const
{
    const QRectF region = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double h = 0.65 * region.height();
    return {region.left(), region.top() + (region.height() - h) / 2, region.width(), h};
}

QFont SamplePlayerView::caption2Font() const
{
    return TextStyles::caption2Font(font());
}

QString SamplePlayerView::timeText() const
{
    const QString duration = model_->durationText();
    if (const auto position = model_->positionText())
        return *position + QStringLiteral(" / ") + duration;
    return duration;
}

QRect SamplePlayerView::timeLabelRect() const
{
    // Measuring shapes the text: done again only when the text or the font changes.
    const QString text = timeText();
    const QFont font = caption2Font();
    if (text != measuredText_ || font != measuredFont_) {
        measuredText_ = text;
        measuredFont_ = font;
        measuredWidth_ = QFontMetrics(font).horizontalAdvance(text);
        measuredHeight_ = QFontMetrics(font).height();
    }
    const int w = measuredWidth_ + 2 * labelPadX;
    const int h = measuredHeight_ + 2 * labelPadY;
    const int right = width() - inset - labelInset;
    return {right - w, inset + labelInset, w, h};
}

void SamplePlayerView::placePlayButton()
{
    const QSize size = playButton_->sizeHint();
    playButton_->setGeometry(inset + playButtonInset, height() - inset - playButtonInset - size.height(),
                             size.width(), size.height());
}

void SamplePlayerView::resizeEvent(QResizeEvent*)
{
    // The label stands at the trailing edge: measured again at the next paint.
    drawnLabel_ = {};
    placePlayButton();
}

void SamplePlayerView::showEvent(QShowEvent*)
{
    placePlayButton();
    model_->appear();
    follower_->setFollowing(true);
}

void SamplePlayerView::hideEvent(QHideEvent*)
{
    model_->disappear();
    follower_->setFollowing(false);
    spinnerTimer_.stop();
}

void SamplePlayerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && showsWaveform())
        model_->handleWaveformTap();
}

void SamplePlayerView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && showsWaveform())
        model_->handleWaveformTap();
}

void SamplePlayerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor panel = secondaryColor();
    panel.setAlphaF(panel.alphaF() * 0.1f);
    layers_.paintPanel(painter, rect(), panel);

    if (model_->isLoadingWaveform() || model_->waveformError()) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()), SamplePlayerLayers::panelRadius, SamplePlayerLayers::panelRadius);
        painter.setClipPath(frame);
        if (const auto& error = model_->waveformError()) {
            painter.setFont(caption2Font());
            painter.setPen(secondaryColor());
            painter.drawText(rect(), Qt::AlignCenter, *error);
        } else {
            paintSpinner(painter);
        }
    } else {
        paintWaveformArea(painter, event->rect());
    }
}

void SamplePlayerView::paintSpinner(QPainter& painter)
{
    const double side = spinnerDiameter * spinnerScale;
    QRectF frame(0, 0, side, side);
    frame.moveCenter(QRectF(rect()).center());
    paintActivitySpinner(painter, frame, spinnerStep_, palette().color(QPalette::WindowText));
}

void SamplePlayerView::paintWaveformArea(QPainter& painter, const QRect& dirty)
{
    drawnRatio_ = devicePixelRatioF();
    const qint64 shownSecond = drawnPosition_.second;
    drawnPosition_ = positionKey(drawnRatio_);
    const QRectF band = bandRect();
    const QColor accent = palette().color(QPalette::Highlight);
    const bool marker = model_->showsPlaybackMarker();
    const double progress = model_->playbackFraction();
    drawnPlayheadX_ = band.left() + band.width() * progress;
    layers_.paintWaveform(painter, WaveformBarsView{model_->waveformData(), progress, marker}, band, secondaryColor(),
                          accent);

    // What lies wholly outside the paint's region is skipped: a playhead strip meets few.
    const QRectF region = QRectF(dirty).adjusted(-1, -1, 1, 1);
    painter.save();
    painter.translate(band.topLeft());
    std::optional<QColor> yellow;
    for (double x : model_->cueMarkerPositions(band.width())) {
        const QRectF frame = CuePointMarker::frame(x, band.height());
        if (!frame.translated(band.topLeft()).adjusted(-1, -1, 1, 1).intersects(region))
            continue;
        if (!yellow)
            yellow = colorFromName(QStringLiteral("yellow"));
        CuePointMarker::paint(painter, frame, *yellow);
    }
    if (marker)
        painter.fillRect(QRectF(band.width() * progress - playheadWidth / 2, 0, playheadWidth, band.height()), accent);
    painter.restore();

    // The label's text changes with its second, or through changed(), which repaints the whole
    // player: a strip that misses it, in the same second, leaves it where it was and skips
    // making its text.
    if (drawnPosition_.second == shownSecond && drawnLabel_.isValid() && !QRectF(drawnLabel_).intersects(region))
        return;
    const QRect label = timeLabelRect();
    drawnLabel_ = label;
    if (!QRectF(label).intersects(region))
        return;
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.7f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    painter.drawRoundedRect(QRectF(label), 4, 4);
    const QFont font = caption2Font();
    painter.setFont(font);
    painter.setPen(secondaryColor());
    const QString text = timeText();
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx())
        || device.dy() != std::floor(device.dy())) {
        painter.drawText(label, Qt::AlignCenter, text);
        return;
    }
    // On whole device pixels a text laid out once, centred, lands where drawText() puts it; the
    // strip crosses the label at many frames of a second, and laying it out each time costs more
    // than its strip.
    if (labelText_.text() != text || labelTextFont_ != font) {
        labelText_ = QStaticText(text);
        labelText_.setTextFormat(Qt::PlainText);
        labelText_.prepare(QTransform(), font);
        labelTextFont_ = font;
    }
    const QSizeF size = labelText_.size();
    painter.drawStaticText(QPointF(label.x() + (label.width() - size.width()) / 2,
                                   label.y() + (label.height() - size.height()) / 2),
                           labelText_);
}
