/*
 * Turns a stored folder-structure issue into a one-line English text. message() visits the
 * variant, the lambda for the held case builds the sentence from that case's fields, and the cases
 * that set a count against a maximum share ratio() so that they end alike.
 */
#include "model/validation/LibraryIssue.h"

#include "platform/Overloaded.h"
#include "platform/Printf.h"

namespace {

// Puts the count found before the limit: 130 files where 128 are allowed reads "130/128".
QString ratio(int count, int max)
{
    return QString::number(count) + u'/' + QString::number(max);
}
}

QString LibraryIssue::message() const
{
    // No lambda takes an arbitrary type, so a case added to Value stops this from compiling until
    // it gets its own text here.
    return std::visit(
        Overloaded{
            [](const TooManyGlobalWavs& c) {
                return QStringLiteral("Too many files in Wavs folder: ") + ratio(c.count, c.max);
            },
            [](const TooManyProjectWavs& c) {
                // The number is padded to two digits, so project 3 with 300 files against 256
                // gives "Project03 has too many files: 300/256".
                return QStringLiteral("Project") + cformat("%02d", c.project)
                    + QStringLiteral(" has too many files: ") + ratio(c.count, c.max);
            },
            [](const TooManyProjects& c) { return QStringLiteral("Too many projects: ") + ratio(c.count, c.max); },
            [](const TooManyReels& c) { return QStringLiteral("Too many reels: ") + ratio(c.count, c.max); },
            [](const TooManyBanks& c) { return QStringLiteral("Too many banks: ") + ratio(c.count, c.max); },
            [](const TooManyFolders& c) { return QStringLiteral("Too many folders: ") + ratio(c.count, c.max); },
            [](const TooManyFilesPerFolder& c) {
                return c.folder + QStringLiteral(" has too many files: ") + ratio(c.count, c.max);
            },
            [](const TooManyFilesTotal& c) {
                return QStringLiteral("Too many files total: ") + ratio(c.count, c.max);
            },
            [](const InvalidProjectName& c) { return QStringLiteral("Invalid project folder name: ") + c.name; },
            [](const InvalidReelName& c) {
                return QStringLiteral("Invalid reel name '") + c.name + QStringLiteral("' (expected ")
                    + c.expected + QStringLiteral(")");
            },
            [](const NestedTooDeep& c) { return QStringLiteral("Folder nested too deep: ") + c.path; },
            [](const InvalidSamplesInFolder& c) {
                return c.folder + QStringLiteral(" contains ") + QString::number(c.count)
                    + QStringLiteral(" invalid samples");
            },
            [](const MixedContent&) { return QStringLiteral("Root should only contain expected folders"); },
        },
        value_);
}
