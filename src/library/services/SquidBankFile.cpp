/*
 * Runs the reading and the writing of a bank's name file on the file-work pool, each as a
 * coroutine that holds library access while it waits.
 */
#include "library/services/SquidBankFile.h"

#include "model/library/MetadataFileType.h"
#include "model/rules/SquidSalmpleRules.h"
#include "platform/BackgroundPool.h"
#include "platform/FileOperations.h"
#include "platform/LibraryAccess.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace SquidBankFile {

QCoro::Task<std::optional<QString>> readName(QString folderURL, std::optional<QString> libraryURL)
{
    // Lives in the coroutine's frame, so access lasts across the wait until the coroutine ends.
    // Without a libraryURL it stays empty and none is taken.
    std::optional<LibraryAccess> access;
    if (libraryURL)
        access.emplace(*libraryURL);
    QFuture<std::optional<QString>> reading = QtConcurrent::run(
        &BackgroundPools::fileWork(), [folderURL] { return SquidSalmpleSpec::readBankName(folderURL); });
    const std::optional<QString> name = co_await reading;
    co_return name;
}

QCoro::Task<FileResult> writeName(QString folderURL, std::optional<QString> libraryURL, QByteArray content)
{
    std::optional<LibraryAccess> access;
    if (libraryURL)
        access.emplace(*libraryURL);
    // The path and content are captured by value, so the pool's thread has its own.
    QFuture<FileResult> writing = QtConcurrent::run(&BackgroundPools::fileWork(), [folderURL, content] {
        return FileOperations::writeFileReplacing(
            folderURL + QLatin1Char('/') + toString(MetadataFileType::squidBankInfo), content);
    });
    const FileResult failure = co_await writing;
    co_return failure;
}

} // namespace SquidBankFile
