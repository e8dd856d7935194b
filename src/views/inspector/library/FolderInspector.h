#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/FolderCounts.h"
#include "model/library/LibraryChanges.h"
#include "model/library/SampleLibrary.h"

#include <QWidget>

#include <optional>

class InspectorHeader;
class QLabel;
class SquidBankInfoEditor;
class StatRow;

// The inspector of a folder of a library's tree: its name, how many samples lie under it and
// how many of them are valid or need conversion, and its location. A folder named like a
// Squid Salmple bank ("Bank" and a number) also gets the bank-name editor, in a library of
// any type. Its figures are those the library keeps for the folder, followed through the
// library's changes.
class FolderInspector : public QWidget {
    Q_OBJECT
public:
    FolderInspector(FileSystemItemPtr folder, SampleLibraryPtr library, QWidget* parent = nullptr);

    static bool isBankFolder(const FileSystemItem& folder);

    const FileSystemItemPtr& folder() const { return folder_; }
    InspectorHeader* header() const { return header_; }
    // Present for a bank folder only.
    SquidBankInfoEditor* bankEditor() const { return bankEditor_; }
    QList<StatRow*> contents() const { return {samples_, valid_, needsConversion_}; }
    QLabel* locationLabel() const { return location_; }

private:
    void follow(const LibraryChanges& changes);
    // Whether the folder is the library's node at its path, so that the library keeps its counts.
    bool isInTree();
    void refresh();

    FileSystemItemPtr folder_;
    SampleLibraryPtr library_;
    InspectorHeader* header_;
    SquidBankInfoEditor* bankEditor_ = nullptr;
    StatRow* samples_;
    StatRow* valid_;
    StatRow* needsConversion_;
    QLabel* location_;
    // A folder outside the library's tree (a filter's narrowed copy, a node a rescan replaced)
    // is counted apart, told of its library's verdicts.
    FolderCounts apart_;
    // Known while the tree holds the nodes it held when it was found.
    std::optional<bool> inTree_;
    quint64 treeRevision_ = 0;
};
