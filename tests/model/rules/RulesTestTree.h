#pragma once

#include "model/library/FileSystemItem.h"
#include "model/validation/LibraryValidation.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Folder trees for the rules tests, described compactly and built as FileSystemItem nodes
// (no files on disk; the rules read only the tree).
namespace rulestest {

struct Node {
    QString name;
    bool isFolder = false;
    std::optional<QList<Node>> children; // folders only; absent: contents never listed
    bool isSample = false;
    std::optional<qint64> fileSize;
};

Node dir(const QString& name, const QList<Node>& children = {});
Node unlisted(const QString& name);
Node sample(const QString& filename, std::optional<qint64> fileSize = std::nullopt);
Node plainFile(const QString& filename);
// count samples "<prefix>1.wav" … "<prefix><count>.wav".
QList<Node> samples(int count, const QString& prefix = QStringLiteral("s"));
// Folders holding `samplesEach` samples each.
QList<Node> dirs(const QStringList& names, int samplesEach);

QList<FileSystemItemPtr> build(const QString& rootPath, const QList<Node>& nodes);

struct Expected {
    bool isValid;
    LibraryStructureType structureType;
    QList<LibraryIssue> issues;
    QStringList info;
};

// Compares verdict, structure, issues and information lines in full.
void expectValidation(const LibraryValidation& actual, const Expected& expected);

} // namespace rulestest
