#pragma once

#include "model/library/SampleLibrary.h"

class LibraryRowCommands;
class QMenu;

// Fills a library row's context menu: the sample-library flag, "Set Collection Type" (for a
// collection), "Set Color", "Remove" and "Show in File Manager". The current type and colour are
// checked.
void populateLibraryMenu(QMenu& menu, LibraryRowCommands& commands, const SampleLibraryPtr& library);
