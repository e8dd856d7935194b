#pragma once

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The name file ("info.txt") of a Squid Salmple bank folder, read and written off the main
// thread: the folder may be on a slow or vanishing card. Access is taken on the library's
// location when one is given, never on the folder's, for the length of the operation.
namespace SquidBankFile {

// The bank's name as the module reads it; none when there is no readable name file.
QCoro::Task<std::optional<QString>> readName(QString folderURL, std::optional<QString> libraryURL);

// Replaces the name file whole with `content`; the failure, or none.
QCoro::Task<FileResult> writeName(QString folderURL, std::optional<QString> libraryURL, QByteArray content);

} // namespace SquidBankFile
