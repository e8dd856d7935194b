#pragma once

#include <QWidget>

// The Conversion pane: convert incompatible files, truncate long samples, and the quality of
// sample-rate conversion.
class ConversionSettingsView : public QWidget {
    Q_OBJECT
public:

    explicit ConversionSettingsView(QWidget* parent = nullptr);

    static QString qualityCaption(const QString& storedQuality);
};
