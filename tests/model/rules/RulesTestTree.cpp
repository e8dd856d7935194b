/*
 * Turns the compact Node descriptions into the FileSystemItem trees that the rules read, and
 * compares a validation result with the expected one. The small makers fill in Node's flags
 * consistently, samples and dirs produce many at once, and build converts the list level by level.
 */
#include "RulesTestTree.h"

#include "model/library/Sample.h"

#include <string>
#include <vector>

namespace rulestest {

Node dir(const QString& name, const QList<Node>& children)
{
    return Node{name, true, children, false, std::nullopt};
}

// Differs from dir(name), whose children are a present but empty list: here the list itself is
// absent, which stands for a folder nobody has looked into.
Node unlisted(const QString& name)
{
    return Node{name, true, std::nullopt, false, std::nullopt};
}

Node sample(const QString& filename, std::optional<qint64> fileSize)
{
    return Node{filename, false, std::nullopt, true, fileSize};
}

Node plainFile(const QString& filename)
{
    return Node{filename, false, std::nullopt, false, std::nullopt};
}

QList<Node> samples(int count, const QString& prefix)
{
    QList<Node> nodes;
    for (int i = 1; i <= count; ++i)
        nodes.append(sample(prefix + QString::number(i) + QStringLiteral(".wav")));
    return nodes;
}

QList<Node> dirs(const QStringList& names, int samplesEach)
{
    QList<Node> nodes;
    for (const auto& name : names)
        nodes.append(dir(name, samples(samplesEach)));
    return nodes;
}

// Recurses with each folder's own path as the new root, so every item's path is its parent's path
// plus its name. Items keep the order of the nodes, which tests rely on when they compare issue
// order.
QList<FileSystemItemPtr> build(const QString& rootPath, const QList<Node>& nodes)
{
    QList<FileSystemItemPtr> items;
    for (const auto& node : nodes) {
        const QString path = rootPath + u'/' + node.name;
        if (node.isFolder) {
            auto item = FileSystemItem::create(path, true);
            if (node.children)
                item->setChildren(build(path, *node.children));
            else
                item->setChildren(std::nullopt);
            items.append(item);
        } else if (node.isSample) {
            auto s = Sample::create(path, rootPath);
            s->setFileSize(node.fileSize);
            items.append(FileSystemItem::create(s));
        } else {
            items.append(FileSystemItem::create(path, false));
        }
    }
    return items;
}

namespace {
// Converts to std::string because GoogleTest prints that type as readable text.
std::vector<std::string> texts(const QList<LibraryIssue>& issues)
{
    std::vector<std::string> result;
    for (const auto& issue : issues)
        result.push_back(issue.message().toStdString());
    return result;
}

std::vector<std::string> texts(const QStringList& lines)
{
    std::vector<std::string> result;
    for (const auto& line : lines)
        result.push_back(line.toStdString());
    return result;
}
} // namespace

// Uses EXPECT throughout, so one run shows every part that differs instead of stopping at the
// first.
void expectValidation(const LibraryValidation& actual, const Expected& expected)
{
    EXPECT_EQ(actual.isValid, expected.isValid);
    EXPECT_TRUE(actual.structureType == expected.structureType)
        << "structure kind " << int(actual.structureType.kind()) << " number "
        << actual.structureType.projectNumber();
    // Messages make failures readable; the value comparison catches differing fields.
    EXPECT_EQ(texts(actual.issues), texts(expected.issues));
    EXPECT_TRUE(actual.issues == expected.issues);
    EXPECT_EQ(texts(actual.info), texts(expected.info));
}

} // namespace rulestest
