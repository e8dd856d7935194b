#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A remembered folder. Nothing here is sandboxed, so a bookmark's bytes are the folder's
// absolute path in UTF-8: creating one fails unless the folder exists, resolving fails once the
// folder is gone, and a bookmark never goes stale.
namespace SecurityScopedBookmark {

struct Resolution {
    QString location;
    bool isStale = false;
};

// On failure `error` (when given) receives a description for the user.
std::optional<QByteArray> create(const QString& location, QString* error = nullptr);
std::optional<Resolution> resolve(const QByteArray& bytes, QString* error = nullptr);

}
