#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"
#include "views/inspector/sample/SampleDetails.h"

#include <QWidget>

#include <optional>

class CoalescedRefresh;
class InspectorSection;
class LibraryManager;
class MetadataEditorView;
class MetadataStore;
class QLabel;
class StatRow;

// One warning of a sample's verdict with the hint that fades in the player remove it.
class ThroughZeroWarningRow : public QWidget {
    Q_OBJECT
public:
    explicit ThroughZeroWarningRow(const QString& message, QWidget* parent = nullptr);
};

// The "Details" tab of the sample inspector: status with errors and warnings, the metadata
// editor, what the analysis measured and the file. Follows the sample as it changes.
class SampleDetailsTabView : public QWidget {
    Q_OBJECT
public:
    // The manager is accepted for the inspector's sake and not used here; the sample's changes
    // are heard through `library`.
    SampleDetailsTabView(SamplePtr sample, LibraryManager* libraryManager, SampleLibraryPtr library,
                         MetadataStore* store = nullptr, QWidget* parent = nullptr);

    const SamplePtr& sample() const { return sample_; }
    void setSample(SamplePtr sample, SampleLibraryPtr library);

    MetadataEditorView* metadataEditor() const { return editor_; }
    InspectorSection* statusSection() const { return status_; }
    // Hidden while the sample is not analysed (and, for analysis, without a pitch analysis).
    InspectorSection* audioSection() const { return audio_; }
    InspectorSection* analysisSection() const { return analysis_; }
    InspectorSection* fileSection() const { return file_; }
    // The file's size (hidden while unknown) and its path.
    StatRow* sizeRow() const { return size_; }
    QLabel* pathLabel() const { return path_; }

private:
    void watchSample();
    void rebuild();
    static void showRows(InspectorSection* section, bool shown, const QList<SampleDetails::Row>& rows);

    SamplePtr sample_;
    SampleLibraryPtr library_;
    MetadataEditorView* editor_;
    InspectorSection* status_;
    QWidget* measured_;
    InspectorSection* audio_;
    InspectorSection* analysis_;
    InspectorSection* file_;
    StatRow* size_;
    QLabel* path_;
    std::optional<SampleDetails> shown_;
    SampleWatch sampleWatch_;
    CoalescedRefresh* refresh_;
};
