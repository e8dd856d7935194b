#pragma once

#include <QString>

// Background and persistence failures are one plain line on standard output: a fixed prefix
// followed by the error's description ("Failed to rename item: …").
void reportFailure(const char* prefix, const QString& description);
void reportLine(const QString& line);

// A failure of something the user asked for: the same line, and the window shows it too
// (UserMessages), the prefix without its colon as the message and the description under it.
void reportUserFailure(const char* prefix, const QString& description);
// The same for a failure that is one fixed line.
void reportUserFailure(const QString& line);
