#pragma once

#include "model/library/Sample.h"
#include "views/inspector/sample/RelationshipInfo.h"

#include <QWidget>

#include <functional>

class InspectorSection;
class LibraryManager;
class LineLimitedLabel;
class MetadataStore;
class QLabel;
class QToolButton;
class SampleUsageState;

using NavigateToSample = std::function<void(const QString& path)>;

// One related file: its name and location, and a button that selects it, or "Missing".
class RelationshipRow : public QWidget {
    Q_OBJECT
public:
    RelationshipRow(const RelationshipInfo& info, NavigateToSample onNavigate, QWidget* parent = nullptr);

    const RelationshipInfo& info() const { return info_; }
    // Absent for a missing file.
    QToolButton* jumpButton() const { return jump_; }
    LineLimitedLabel* nameLabel() const { return name_; }
    LineLimitedLabel* locationLabel() const { return location_; }
    QLabel* missingLabel() const { return missing_; }

private:
    RelationshipInfo info_;
    LineLimitedLabel* name_;
    LineLimitedLabel* location_;
    QToolButton* jump_ = nullptr;
    QLabel* missing_ = nullptr;
};

// The "Usage" tab: where the sample came from ("Source") and where it went ("Used In").
class SampleUsageTabView : public QWidget {
    Q_OBJECT
public:
    SampleUsageTabView(SamplePtr sample, LibraryManager* libraryManager, NavigateToSample onNavigateToSample,
                       MetadataStore* store = nullptr, QWidget* parent = nullptr);

    SampleUsageState* model() const { return model_; }
    void setSample(SamplePtr sample);

    // What is on screen below the divider: the loading row, the empty state, or the sections.
    QWidget* loadingRow() const { return loading_; }
    QWidget* emptyState() const { return empty_; }
    InspectorSection* sourceSection() const { return source_; }
    InspectorSection* usedInSection() const { return usedIn_; }
    QList<RelationshipRow*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    SampleUsageState* model_;
    NavigateToSample onNavigate_;
    QWidget* loading_;
    QWidget* empty_;
    InspectorSection* source_;
    InspectorSection* usedIn_;
};
