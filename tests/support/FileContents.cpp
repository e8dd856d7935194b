/*
 * Reads whole files and lists damaged copies straight from disk at each call, keeping nothing
 * between calls.
 */
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList damagedCopies(const QString& file)
{
    const QFileInfo info(file);
    QStringList copies;
    for (const QString& name : QDir(info.absolutePath()).entryList({info.fileName() + ".damaged-*"}, QDir::Files, QDir::Name))
        copies << info.absolutePath() + "/" + name;
    return copies;
}
