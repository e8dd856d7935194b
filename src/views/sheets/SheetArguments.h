#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "views/common/Binding.h"

#include <QList>
#include <QString>

#include <optional>

class ExportManager;
class LibraryManager;

// The sheets take their inputs as they are when the sheet opens, and close by setting
// isPresented to false.
struct ExportSheetArguments {
    QList<SamplePtr> samples;
    SampleLibraryPtr library; // which lists the samples
    CollectionType collectionType = BuiltInModule::generic;
    ExportManager* exportManager = nullptr;
    Binding<bool> isPresented;
};

struct NewLibrarySheetArguments {
    LibraryManager* libraryManager = nullptr;
    Binding<bool> isPresented;
};

struct CopyToLibrarySheetArguments {
    QList<SamplePtr> samples;
    LibraryManager* libraryManager = nullptr;
    Binding<bool> isPresented;
    SampleLibraryPtr preselectedLibrary;
    std::optional<QString> preselectedFolderURL;
};
