#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// The files of work in progress: written beside their destination and renamed over it once
// complete, or kept through an edit until it is saved. Their names follow patterns of the
// program's own, hidden where they lie beside the user's files, so that what a killed process
// leaves behind is never listed as a sample and can be recognised and removed later.
namespace TemporaryFiles {

// A file written beside its destination: the prefix and 8 lower-case hexadecimal digits.
inline constexpr char kPrefix[] = ".cratewright-tmp-";

// Files kept through an edit: the prefix, a new UUID in upper case and, when the edited file has
// an extension, "." and that extension. The first three lie in workingFolder(), the drafts beside
// the sample.
inline constexpr char kWorkingCopyPrefix[] = "audio_edit_";
inline constexpr char kSplitSecondPrefix[] = "split_second_";
inline constexpr char kExtractedPrefix[] = "extracted_";
inline constexpr char kNewSampleDraftPrefix[] = ".cratewright-new-";
inline constexpr char kPartDraftPrefix[] = ".cratewright-part-";

// Whether the name is one this program gives its temporary files.
bool isTemporaryName(QByteArrayView name);

// A new empty file in the folder, created like any new file (mode less the umask). It is this
// process's own until released.
struct Created {
    int fd = -1;
    QString path;
    int error = 0; // errno when fd < 0
};
Created create(const QString& folder, mode_t mode = 0666);

// "<folder>/<prefix><UUID>[.<extension>]" for a file not made yet, this process's own until
// released. The prefix is one of the edit prefixes above.
QString reserve(const QString& folder, const char* prefix, const QString& extension);

// The file at path, made by create() or reserved, is gone or has taken its final name.
void release(const QString& path);

// Where this process keeps the files of its work that belong nowhere else (the editor's working
// copies, private copies of dropped files): the folder its instance lock covers, or without one
// the system's temporary folder, shared with whatever else runs.
QString workingFolder();

// Leftovers younger than this may belong to a write still running in another process.
inline constexpr long kStaleAfterSeconds = 24 * 60 * 60;
// Whether the single-instance lock, while held, keeps every other instance out of a folder.
enum class Sharing { coveredByLock, shared };
// Removes the entry `name` of the open folder when it is a leftover: a regular file with a
// temporary name that no work of this process holds, last changed more than a day ago or, in a
// folder the held single-instance lock covers, of any age when it belongs to this user. Whether
// it was removed.
bool removeLeftover(int folderFd, const char* name, Sharing sharing);
// Removes the leftovers directly inside the folder.
void removeLeftovers(const QString& folder, Sharing sharing);

} // namespace TemporaryFiles
