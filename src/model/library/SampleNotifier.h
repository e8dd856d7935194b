#pragma once

#include <QObject>

// The change signals of one sample, for the few views that follow a single sample (inspector,
// player, editor, sheets). A sample makes its notifier when first asked for it, so the tens of
// thousands nobody watches carry none; views over many samples listen to their library's
// batches instead. Lives on the main thread.
class SampleNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void urlChanged();
    void libraryURLChanged();
    void sampleRateChanged();
    void bitDepthChanged();
    void channelCountChanged();
    void durationChanged();
    void fileSizeChanged();
    void validationChanged();
    void isAnalyzedChanged();
    void isIgnoredChanged();
    void cuePointsChanged();
    void startAmplitudeChanged();
    void endAmplitudeChanged();
    void pitchAnalysisChanged();
    void metadataChanged();
    void contentVersionChanged();
};
