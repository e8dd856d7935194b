#pragma once

#include "views/inspector/InspectorArguments.h"
#include "views/common/InspectorSelection.h"

#include <QScrollArea>

class FolderInspector;
class LibraryInspector;
class MetadataStore;
class MultipleSamplesInspector;
class QVBoxLayout;
class SampleInspector;

// The inspector column: a scroll area 200 to 300 points wide showing the inspector of the
// window's selection, or "No Selection". Consecutive single samples share one sample
// inspector, so its chosen tab carries over; any other selection builds its inspector anew.
class InspectorView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 200;
    static constexpr int idealColumnWidth = 250;
    static constexpr int maximumColumnWidth = 300;
    static constexpr int padding = 12;

    // `store` defaults to the shared metadata store.
    explicit InspectorView(InspectorArguments arguments, MetadataStore* store = nullptr, QWidget* parent = nullptr);

    // What is shown: exactly one of these is present, except while the selection only passes
    // (see InspectorArguments::passing).
    QWidget* emptyState() const { return emptyState_; }
    LibraryInspector* libraryInspector() const;
    FolderInspector* folderInspector() const;
    SampleInspector* sampleInspector() const;
    MultipleSamplesInspector* multipleSamplesInspector() const;

    QSize sizeHint() const override;

private:
    void follow();
    void present(QWidget* inspector);
    QWidget* makeEmptyState();

    InspectorArguments arguments_;
    MetadataStore* store_;
    QVBoxLayout* stack_;
    QWidget* current_ = nullptr;
    QWidget* emptyState_ = nullptr;
    InspectorSelection shown_;
    SampleLibraryPtr shownLibrary_;
};
