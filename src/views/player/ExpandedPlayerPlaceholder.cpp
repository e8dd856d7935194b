/*
 * Draws the sample's name centred in the widget and keeps the other arguments it was given.
 * Replacing the sample schedules a repaint, after which paintEvent reads the new name.
 */
#include "views/player/ExpandedPlayerPlaceholder.h"

#include "views/icons/ColorNames.h"

#include <QPainter>

ExpandedPlayerPlaceholder::ExpandedPlayerPlaceholder(SamplePtr sample, AudioPlayer* audioPlayer,
                                                     double playerHeight,
                                                     std::function<void()> onRescanLibrary,
                                                     std::function<void(const QString&)> onRescanFolder,
                                                     QWidget* parent)
    : QWidget(parent)
    , sample_(std::move(sample))
    , audioPlayer_(audioPlayer)
    , playerHeight_(playerHeight)
    , onRescanLibrary_(std::move(onRescanLibrary))
    , onRescanFolder_(std::move(onRescanFolder))
{
}

void ExpandedPlayerPlaceholder::setSample(SamplePtr sample)
{
    sample_ = std::move(sample);
    update();
}

void ExpandedPlayerPlaceholder::setPlayerHeight(double height)
{
    // No repaint is asked for, because the painting depends on the widget's own rect and not on
    // this value.
    playerHeight_ = height;
}

void ExpandedPlayerPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(tertiaryColor());
    // Without a sample an empty string is drawn, which leaves the widget blank.
    painter.drawText(rect(), Qt::AlignCenter, sample_ ? sample_->name() : QString());
}
