/*
 * Offers two detection sensitivities, their text forms and the parameters behind them.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class TransientSensitivity { normal, high };

QString toString(TransientSensitivity sensitivity);
std::optional<TransientSensitivity> transientSensitivityFromString(const QString& text);
QList<TransientSensitivity> allTransientSensitivities();

// Detection parameters of a sensitivity.
struct TransientParameters {
    // Share of the running maximum below which the level counts as a valley.
    float valleyRatio;
    float onsetThreshold;
    double minimumGapSeconds;
};
TransientParameters transientParameters(TransientSensitivity sensitivity);
