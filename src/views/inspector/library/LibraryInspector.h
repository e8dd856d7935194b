#pragma once

#include "model/library/SampleLibrary.h"
#include "model/validation/LibraryIssue.h"

#include <QColor>
#include <QString>
#include <QWidget>

class InspectorHeader;
class InspectorSection;
class LibraryInspectorState;
class QLabel;
class StatRow;

// The inspector of a library: its name and structure kind, how many samples are valid, need
// conversion or are invalid, the verdict on its folder structure, and its location. Reads
// only.
class LibraryInspector : public QWidget {
    Q_OBJECT
public:
    struct IssueLook {
        QString symbol;
        QColor tint;
    };
    // The symbol and tint of a structure issue's row.
    static IssueLook issueLook(LibraryIssue::Kind kind);

    explicit LibraryInspector(SampleLibraryPtr library, QWidget* parent = nullptr);

    LibraryInspectorState* model() const { return model_; }
    InspectorHeader* header() const { return header_; }
    // Absent while the library has no structure verdict.
    InspectorSection* structureSection() const { return structure_; }
    QList<StatRow*> statistics() const { return {total_, valid_, needsConversion_, invalid_}; }
    QLabel* locationLabel() const { return location_; }

private:
    void refresh();
    void rebuildStructure();

    LibraryInspectorState* model_;
    InspectorHeader* header_;
    StatRow* total_;
    StatRow* valid_;
    StatRow* needsConversion_;
    StatRow* invalid_;
    InspectorSection* structure_ = nullptr;
    QLabel* location_;
};
