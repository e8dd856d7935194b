#pragma once

#include <QWidget>

// The Conversion pane: convert incompatible files, truncate long samples, and the quality of
// sample-rate conversion.
class ConversionSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDefaultTruncateKey = "defaultTruncate";
    static constexpr const char* kDefaultConvertKey = "defaultConvert";
    static constexpr const char* kConversionQualityKey = "conversionQuality";

    explicit ConversionSettingsView(QWidget* parent = nullptr);

    static QString qualityCaption(const QString& storedQuality);
};
