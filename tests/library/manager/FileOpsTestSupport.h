#pragma once

#include "ManagerTestSupport.h"
#include "support/QStringPrinting.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <ostream>

namespace managertest {

// Every file (with its bytes) and folder (with "<folder>") below root, hidden ones included.
QMap<QString, QByteArray> snapshot(const QString& root);
// A library of the folder: its tree, and its files as analysed samples.
SampleLibraryPtr libraryOf(LibraryManager& manager, const QString& root, CollectionType type);
SamplePtr sampleAt(const SampleLibraryPtr& library, const QString& path);
// File names of the nodes below a folder node (or of the root nodes for the library's own
// folder), folders marked with "/".
QStringList childNames(const SampleLibraryPtr& library, const QString& folder);
// Undo or redo as the menu commands do, then waits for the inverse to register its own (and,
// when a step holds several inverses, for `done` too).
void undo(LibraryManager& manager, const std::function<bool()>& done = {});
void redo(LibraryManager& manager, const std::function<bool()>& done = {});

} // namespace managertest
