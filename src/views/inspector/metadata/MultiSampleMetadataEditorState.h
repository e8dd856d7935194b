#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/SampleWatch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class MetadataEditQueue;
class MetadataStore;

// The tag editor of a multiple selection: the tags every selected sample carries, those only
// some carry, and adding or removing a tag on all of them. Each change goes to the store
// sample by sample, strictly in order, and ends with one "metadataDidChange"; changes asked
// for in quick succession run one after another. Main thread only.
class MultiSampleMetadataEditorState : public QObject {
    Q_OBJECT
public:
    // `store` defaults to the shared one; tags set elsewhere are heard through `library`.
    MultiSampleMetadataEditorState(QList<SamplePtr> samples, const SampleLibraryPtr& library,
                                   MetadataStore* store = nullptr, QObject* parent = nullptr);
    ~MultiSampleMetadataEditorState() override;

    const QList<SamplePtr>& samples() const { return samples_; }
    // The editor came on screen: the known tags load.
    void appear();
    bool isIdle() const;

    // Read from the samples' metadata each time; a sample without metadata has no tags.
    QList<QString> commonTags() const;
    QList<QString> partialTags() const;
    const QList<QString>& allTags() const { return allTags_; }
    // "%lld samples selected".
    QString countText() const;

    const QString& newTag() const { return newTag_; }
    void setNewTag(const QString& text);
    bool canAddTag() const;
    bool showTagSuggestions() const { return showTagSuggestions_; }
    QList<QString> filteredSuggestions() const;

    // Return in the field or the add button: the field empties at once, the store follows.
    void addTagToAll();
    void chooseSuggestion(const QString& tag);
    void addTagToAllSamples(const QString& tag);
    void removeTagFromAllSamples(const QString& tag);

signals:
    void changed();

private:
    static QCoro::Task<> loadAllTags(QPointer<MultiSampleMetadataEditorState> self, MetadataStore* store);
    static QCoro::Task<> addToAll(QPointer<MultiSampleMetadataEditorState> self, MetadataStore* store,
                                  QList<SamplePtr> samples, QString tag);

    MetadataStore* store_;
    std::shared_ptr<MetadataEditQueue> queue_;
    QList<SamplePtr> samples_;
    QString newTag_;
    QList<QString> allTags_;
    bool showTagSuggestions_ = false;
    SampleWatch sampleWatch_;
};
