#pragma once

#include "views/common/drops/ItemProvider.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

// The four loads a drop target makes of a dragged item, as awaitable operations that resume
// the calling main-thread task once, whatever thread and however often the provider answers.
namespace ItemProviderLoader {

struct DataLoad {
    std::optional<QByteArray> data;
    std::optional<QString> error; // the provider's error; the data is then not used
};
QCoro::Task<DataLoad> loadData(ItemProviderPtr provider, QString type);
QCoro::Task<std::optional<QString>> loadString(ItemProviderPtr provider);
QCoro::Task<std::optional<QUrl>> loadFileURL(ItemProviderPtr provider);
// The path of a private copy of the provided file (TemporaryCopies::copyIn), which belongs to
// the caller.
QCoro::Task<std::optional<QString>> loadFileRepresentation(ItemProviderPtr provider, QString type);

// How a delivered item is read. Text: a string as it is; data when it is UTF-8 and not an
// archived property list ("bplist…"). A file URL: a URL as it is; data as UTF-8 text trimmed
// of white space, read as a URL when it has a scheme and as a path otherwise.
std::optional<QString> decodeTextItem(const QVariant& item);
std::optional<QUrl> decodeFileURLItem(const QVariant& item);

} // namespace ItemProviderLoader
