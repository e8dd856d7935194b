/*
 * Helpers the device rules build on: strict number parsing, path and tree handling, and text cut
 * by visible character. They hold no state, so they can be called in any order. Items whose
 * children are unknown are tolerated, and the text functions rest on one grapheme walk.
 */
#include "model/rules/RuleHelpers.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace rules {

std::optional<qint64> parseWholeDecimal(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text and a lone sign both end here.
    if (i == text.size())
        return std::nullopt;
    // Accumulate the magnitude unsigned so that the most negative value still fits.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so value never wraps. For a positive number,
        // 922337203685477580 followed by 7 is just accepted; followed by 8 the bound drops to
        // 922337203685477579 and the text is refused.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

QString lastPathComponent(const QString& path)
{
    QStringView view(path);
    // Trailing slashes go first, so "/a/b//" gives "b". The last remaining character is kept, so
    // "/" stays "/".
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    if (slash < 0 || view.size() == 1)
        return view.toString();
    return view.mid(slash + 1).toString();
}

bool hasKnownChildren(const FileSystemItemPtr& item)
{
    return item->isFolder() && item->children().has_value();
}

QList<FileSystemItemPtr> childrenOrEmpty(const FileSystemItemPtr& item)
{
    return item->children().value_or(QList<FileSystemItemPtr>{});
}

qint64 sampleCount(const QList<FileSystemItemPtr>& items)
{
    qint64 count = 0;
    for (const auto& item : items) {
        // A folder with unknown children takes the second branch and counts only if it carries a
        // sample itself.
        if (hasKnownChildren(item))
            count += sampleCount(*item->children());
        else if (item->sample())
            ++count;
    }
    return count;
}

LibraryValidation genericCount(const QList<FileSystemItemPtr>& items, const QString& suffix)
{
    LibraryValidation result;
    result.isValid = true;
    result.structureType = LibraryStructureType::genericFolder();
    result.info.append(QString::number(sampleCount(items)) + suffix);
    return result;
}

bool hasNoLimitIssue(const QList<LibraryIssue>& issues)
{
    // An empty list is valid, as none_of is true when there is nothing to test.
    return std::none_of(issues.begin(), issues.end(),
                        [](const LibraryIssue& issue) { return issue.isLimitIssue(); });
}

QSet<QString> commonFormats()
{
    return Sample::decodableExtensions();
}

QString spacesToUnderscores(const QString& text)
{
    QString result = text;
    result.replace(u' ', u'_');
    return result;
}

QString leadingCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (finder.toNextBoundary() >= 0) {
        // Cutting at a boundary keeps surrogate pairs and combining marks whole. When the text has
        // fewer characters than asked for, the loop runs out and the full text is returned.
        if (++taken == count)
            return text.left(finder.position());
    }
    return text;
}

int characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString firstCharacter(const QString& text)
{
    return leadingCharacters(text, 1);
}

} // namespace rules
