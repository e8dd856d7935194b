#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/SampleLibrary.h"

#include <QWidget>

#include <vector>

class CoalescedRefresh;
class InspectorHeader;
class QLabel;
class SquidBankInfoEditor;
class StatRow;

// The inspector of a folder of a library's tree: its name, how many samples lie under it and
// how many of them are valid or need conversion, and its location. A folder named like a
// Squid Salmple bank ("Bank" and a number) also gets the bank-name editor, in a library of
// any type.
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
    void watchSamples();
    bool watches(const Sample* sample) const;
    void refresh();

    FileSystemItemPtr folder_;
    SampleLibraryPtr library_;
    InspectorHeader* header_;
    SquidBankInfoEditor* bankEditor_ = nullptr;
    StatRow* samples_;
    StatRow* valid_;
    StatRow* needsConversion_;
    QLabel* location_;
    std::vector<const Sample*> watched_; // the samples under the folder, sorted
    CoalescedRefresh* refresh_;
};
