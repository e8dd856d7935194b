#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleMetadata.h"
#include "views/inspector/metadata/MetadataSections.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MetadataEditQueue;
class MetadataStore;

// The state and rules of the metadata editor of one sample: a working copy of the sample's
// record, filled from the store and written back on the save triggers (a tag added or
// removed, the rating or key chosen, Return in the source or tempo field, the notes losing
// focus). Main thread only.
//
// The user's data is guarded three ways: a save writes only under the path whose record was
// loaded, and triggers are ignored until that load is done; saves and loads run one at a
// time in order; and a save keeps the derivation links the store holds at that moment.
class MetadataEditorState : public QObject {
    Q_OBJECT
public:
    // The key picker's entry for no key.
    static inline const QString noKeyChoice = QStringLiteral("—");

    // `store` defaults to the shared one.
    explicit MetadataEditorState(SamplePtr sample, MetadataStore* store = nullptr, QObject* parent = nullptr);
    ~MetadataEditorState() override;

    const SamplePtr& sample() const { return sample_; }
    // Another sample: notes typed and not yet saved go to the sample they were typed for,
    // then the new sample's record loads.
    void setSample(SamplePtr sample);
    // The editor came on screen: (re)loads the record.
    void appear();

    // The record of the shown sample has been read; until then edits are refused.
    bool isLoaded() const { return loaded_.has_value(); }
    // No load or save is waiting or running.
    bool isIdle() const;
    const SampleMetadata& metadata() const { return metadata_; }
    const QList<QString>& allTags() const { return allTags_; }

    // Its changes are this editor's changes too.
    MetadataSections& sections() const { return *sections_; }

    // --- tags ---
    const QString& newTag() const { return newTag_; }
    void setNewTag(const QString& text);
    bool canAddTag() const;
    bool showTagSuggestions() const { return showTagSuggestions_; }
    QList<QString> filteredSuggestions() const;
    void addNewTag();
    void removeTag(const QString& tag);
    // A suggestion pressed: it becomes the field's text and is added at once.
    void chooseSuggestion(const QString& tag);

    // --- details ---
    int rating() const;
    // 0 clears; other values are kept within 1 to 5. Saved at once.
    void setRating(int rating);
    QString sourceText() const;
    // Typing: into the working copy only.
    void editSource(const QString& text);
    // Return in the source field.
    void submitSource();
    // "—" or the stored key.
    QString keyChoice() const;
    // The picker's entries: "—", the 34 keys, and a stored key that is not among them.
    QList<QString> keyChoices() const;
    void chooseKey(const QString& choice);
    // The tempo in the locale's number format; empty for none.
    QString bpmText(const QLocale& locale) const;
    // The field committed its text: empty, zero or below clears; text that is no number in
    // the locale leaves the tempo as it was.
    void commitBpmText(const QString& text, const QLocale& locale);
    // Return in the tempo field: commit, then save.
    void submitBpm(const QString& text, const QLocale& locale);
    QString notesText() const;
    void editNotes(const QString& text);
    void notesFocusLost();

signals:
    // Anything shown may have changed.
    void changed();
    // A load began or ended: the fields show the record afresh even while focused.
    void recordReplaced();

private:
    struct Target {
        SamplePtr sample;
        QString path;
    };

    enum class Detached { no, yes };

    void startLoad();
    // Detached: the save reports nothing back to this editor.
    void requestSave(Detached detached = Detached::no);
    void touch();
    static QCoro::Task<> load(QPointer<MetadataEditorState> self, MetadataStore* store, quint64 generation,
                              Target target);
    static QCoro::Task<> save(QPointer<MetadataEditorState> self, MetadataStore* store, Target target,
                              SampleMetadata record);

    MetadataStore* store_;
    MetadataSections* sections_;
    std::shared_ptr<MetadataEditQueue> queue_;
    SamplePtr sample_;
    SampleMetadata metadata_;
    std::optional<Target> loaded_;
    quint64 generation_ = 0;
    bool notesDirty_ = false;
    QString newTag_;
    // A tag committed before the record had loaded: added once it has.
    std::optional<QString> tagAwaitingRecord_;
    QList<QString> allTags_;
    bool showTagSuggestions_ = false;
};
