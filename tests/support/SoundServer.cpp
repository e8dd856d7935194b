/*
 * Finds the user's sound server through the home folder and passes its address on in environment
 * variables; an address already set is kept.
 */
#include "support/SoundServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void findSoundServer()
{
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
        return;
    const QDir config(QDir::homePath() + "/.config/pulse");
    // The System filter also lists links whose target is gone; the check for the socket skips
    // those.
    for (const QFileInfo& entry : config.entryInfoList({"*-runtime"}, QDir::AllEntries | QDir::System)) {
        const QString socket = entry.symLinkTarget() + "/native";
        if (!entry.isSymLink() || !QFileInfo::exists(socket))
            continue;
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + socket));
        if (QFileInfo::exists(config.filePath("cookie")))
            qputenv("PULSE_COOKIE", QFile::encodeName(config.filePath("cookie")));
        return;
    }
}
