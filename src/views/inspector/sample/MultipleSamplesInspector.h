#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"

#include <QList>
#include <QWidget>

class CoalescedRefresh;
class InspectorHeader;
class MetadataStore;
class MultiSampleMetadataEditorView;
class StatRow;

// The inspector of two or more samples: their count, the tag editor for all of them, how many
// are valid, need conversion or are invalid, and their total size and duration.
class MultipleSamplesInspector : public QWidget {
    Q_OBJECT
public:
    // The samples' changes are heard through `library`, which lists them.
    MultipleSamplesInspector(QList<SamplePtr> samples, const SampleLibraryPtr& library, MetadataStore* store = nullptr,
                             QWidget* parent = nullptr);

    const QList<SamplePtr>& samples() const { return samples_; }
    InspectorHeader* header() const { return header_; }
    MultiSampleMetadataEditorView* tagEditor() const { return editor_; }
    QList<StatRow*> selectionRows() const { return {total_, valid_, needsConversion_, invalid_}; }
    QList<StatRow*> totalRows() const { return {size_, duration_}; }

private:
    void refresh();

    QList<SamplePtr> samples_;
    InspectorHeader* header_;
    MultiSampleMetadataEditorView* editor_;
    StatRow* total_;
    StatRow* valid_;
    StatRow* needsConversion_;
    StatRow* invalid_;
    StatRow* size_;
    StatRow* duration_;
    CoalescedRefresh* refresh_;
    SampleWatch sampleWatch_;
};
