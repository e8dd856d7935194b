#pragma once

#include <QString>

// Access to the user's folders is bracketed by start and stop. Nothing here is sandboxed, so
// start always grants access; the open brackets are counted per location so that an
// unbalanced start or stop can be seen.
namespace SecurityScopedAccess {
bool startAccessing(const QString& location);
void stopAccessing(const QString& location);
int openCount(const QString& location);
}
