#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

// Files written beside their destination and renamed over it once complete. They all carry
// one hidden name pattern, so that what a killed write leaves behind is never listed as a
// sample and can be recognised and removed later.
namespace TemporaryFiles {

inline constexpr char kPrefix[] = ".cratewright-tmp-";

// Whether the name is one this program gives its temporary files.
bool isTemporaryName(QByteArrayView name);

// A new empty file in the folder, created like any new file (mode less the umask).
struct Created {
    int fd = -1;
    QString path;
    int error = 0; // errno when fd < 0
};
Created create(const QString& folder, mode_t mode = 0666);

// Leftovers younger than this may belong to a write still running (in this or another process).
inline constexpr long kStaleAfterSeconds = 24 * 60 * 60;
// Removes the entry `name` of the open folder when it is a temporary file of this program (a
// regular file with the pattern) last changed more than a day ago. Whether it was removed.
bool removeIfStale(int folderFd, const char* name);

} // namespace TemporaryFiles
