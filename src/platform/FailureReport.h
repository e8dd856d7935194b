#pragma once

#include <QString>

// Background and persistence failures are one plain line on standard output: a fixed prefix
// followed by the error's description ("Failed to rename item: …").
void reportFailure(const char* prefix, const QString& description);
void reportLine(const QString& line);
