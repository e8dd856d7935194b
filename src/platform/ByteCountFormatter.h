#pragma once

#include <QString>

// A file size for people, in decimal units as file browsers show them: "0 bytes", "1 byte",
// "532 bytes", "12 KB", "3.4 MB", "1.25 GB".
QString formatFileSize(qint64 bytes);
