#pragma once

#include "model/library/Sample.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class CollapsibleSection;
class MetadataEditorState;
class MetadataStore;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class SuggestionRow;
class RatingView;
class TagCloudView;

// The metadata editor of one sample: "Tags", "Details" and "Notes" as collapsible sections
// over a MetadataEditorState. The controls stay disabled until the sample's record is loaded.
class MetadataEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 50;
    static constexpr int fieldWidth = 100;
    // A load that takes longer than this disables the controls until the record is there.
    static constexpr int slowLoadMilliseconds = 150;

    // `store` defaults to the shared one.
    explicit MetadataEditorView(SamplePtr sample, MetadataStore* store = nullptr, QWidget* parent = nullptr);

    MetadataEditorState* model() const { return model_; }
    void setSample(SamplePtr sample);

    CollapsibleSection* tagsSection() const { return tagsSection_; }
    CollapsibleSection* detailsSection() const { return detailsSection_; }
    CollapsibleSection* notesSection() const { return notesSection_; }
    TagCloudView* tagCloud() const { return tagCloud_; }
    QLineEdit* tagField() const { return tagField_; }
    QToolButton* addTagButton() const { return addTagButton_; }
    SuggestionRow* suggestionRow() const { return suggestions_; }
    RatingView* ratingView() const { return rating_; }
    QLineEdit* sourceField() const { return source_; }
    QComboBox* keyPicker() const { return key_; }
    QLineEdit* bpmField() const { return bpm_; }
    QPlainTextEdit* notesEditor() const { return notes_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTags();
    QWidget* buildDetails();
    QWidget* buildNotes();
    QWidget* detailRow(const QString& label, QWidget* control);
    void refresh();
    void setControlsEnabled(bool enabled);
    // Writes the record into the text fields; focused fields keep their typing unless forced.
    void showFieldTexts(bool force);

    MetadataEditorState* model_;
    CollapsibleSection* tagsSection_;
    CollapsibleSection* detailsSection_;
    CollapsibleSection* notesSection_;
    TagCloudView* tagCloud_;
    QLineEdit* tagField_;
    QToolButton* addTagButton_;
    SuggestionRow* suggestions_;
    RatingView* rating_;
    QLineEdit* source_;
    QComboBox* key_;
    QLineEdit* bpm_;
    QPlainTextEdit* notes_;
    QTimer disableTimer_;
    bool controlsEnabled_ = true;
};
