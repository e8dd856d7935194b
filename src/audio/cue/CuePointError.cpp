/*
 * Turns the kind of a failure into the text a user sees: fixed wording for the three refusals, the
 * stored reason for a failed read or write.
 */
#include "audio/cue/CuePointError.h"

QString CuePointError::description() const
{
    switch (kind_) {
    case Kind::invalidWavFile:
        return QStringLiteral("Not a valid WAV file");
    case Kind::fileTooLarge:
        return QStringLiteral("The file is too large for cue points (over 4 GiB)");
    case Kind::verificationFailed:
        return QStringLiteral("The cue points read back from the file differ from those written");
    case Kind::readFailed:
    case Kind::writeFailed:
        return reason_;
    }
    return {};
}
