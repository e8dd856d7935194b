/*
 * Holds the names and tuning values of the detection sensitivities; parsing searches the listed
 * ones by their exact toString() text.
 */
#include "audio/transients/TransientSensitivity.h"

QString toString(TransientSensitivity sensitivity)
{
    switch (sensitivity) {
    case TransientSensitivity::normal:
        return QStringLiteral("Normal");
    case TransientSensitivity::high:
        return QStringLiteral("High");
    }
    // A value outside the enum gets a null string.
    return {};
}

std::optional<TransientSensitivity> transientSensitivityFromString(const QString& text)
{
    for (TransientSensitivity s : allTransientSensitivities())
        if (toString(s) == text)
            return s;
    return std::nullopt;
}

QList<TransientSensitivity> allTransientSensitivities()
{
    return {TransientSensitivity::normal, TransientSensitivity::high};
}

TransientParameters transientParameters(TransientSensitivity sensitivity)
{
    switch (sensitivity) {
    case TransientSensitivity::high:
        // High re-arms after a shallower dip, accepts weaker rises and lets onsets follow closer:
        // 0.03 s instead of 0.05 s.
        return {0.15f, 0.1f, 0.03};
    case TransientSensitivity::normal:
        break;
    }
    return {0.1f, 0.2f, 0.05};
}
