#pragma once

#include "model/validation/LibraryIssue.h"
#include "model/validation/LibraryStructureType.h"

#include <QList>
#include <QString>

// The verdict on one collection's folder structure. Deliberately without equality: observers
// are told of every assignment.
struct LibraryValidation {
    bool isValid = true;
    LibraryStructureType structureType = LibraryStructureType::genericFolder();
    QList<LibraryIssue> issues;
    QList<QString> info;
};
