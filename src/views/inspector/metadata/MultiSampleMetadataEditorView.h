#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"

#include <QList>
#include <QString>
#include <QWidget>

class MetadataStore;
class MultiSampleMetadataEditorState;
class QLabel;
class QLineEdit;
class QToolButton;
class SuggestionRow;
class TagCloudView;

// Tags of several samples at once: the common tags as removable chips, the partial ones under
// "In some:", a field that adds a tag to all, suggestions and the selection count.
class MultiSampleMetadataEditorView : public QWidget {
    Q_OBJECT
public:
    // `store` defaults to the shared one; tags set elsewhere are heard through `library`.
    MultiSampleMetadataEditorView(QList<SamplePtr> samples, const SampleLibraryPtr& library,
                                  MetadataStore* store = nullptr, QWidget* parent = nullptr);

    MultiSampleMetadataEditorState* model() const { return model_; }
    TagCloudView* tagCloud() const { return tagCloud_; }
    QWidget* partialRow() const { return partialRow_; }
    QWidget* partialChips() const { return partialChips_; }
    QLineEdit* tagField() const { return tagField_; }
    QToolButton* addTagButton() const { return addTagButton_; }
    SuggestionRow* suggestionRow() const { return suggestions_; }
    QLabel* countLabel() const { return count_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MultiSampleMetadataEditorState* model_;
    TagCloudView* tagCloud_;
    QWidget* partialRow_;
    QWidget* partialChips_;
    QList<QString> shownPartial_;
    QLineEdit* tagField_;
    QToolButton* addTagButton_;
    SuggestionRow* suggestions_;
    QLabel* count_;
};
