/*
 * Holds the tag state of a multiple selection and turns edits into jobs on its own
 * MetadataEditQueue. The common and partial tags are worked out from the samples on demand, while
 * the list of known tags is loaded by appear() and replaced after each addition. Jobs are
 * coroutines that may outlive this object, so they carry copies of what they need and reach back
 * only through a QPointer. Whatever alters the visible state ends in `changed`.
 */
#include "views/inspector/metadata/MultiSampleMetadataEditorState.h"

#include "library/editing/MetadataEditQueue.h"
#include "library/editing/MetadataEdits.h"
#include "model/metadata/MetadataStore.h"
#include "views/inspector/metadata/TagSuggestions.h"

#include <QSet>

namespace {

QList<QString> tagsOf(const SamplePtr& sample)
{
    return sample->metadata() ? sample->metadata()->tags : QList<QString>();
}

} // namespace

MultiSampleMetadataEditorState::MultiSampleMetadataEditorState(QList<SamplePtr> samples,
                                                               const SampleLibraryPtr& library, MetadataStore* store,
                                                               QObject* parent)
    : QObject(parent)
    , store_(store ? store : &MetadataStore::shared())
    , queue_(MetadataEditQueue::create())
    , samples_(std::move(samples))
{
    sampleWatch_.watch(library, samples_, LibraryChanges::Field::metadata, this,
                       [this](const SampleWatch::Heard& heard) {
                           if (!heard.changed.isEmpty())
                               emit changed();
                       });
}

MultiSampleMetadataEditorState::~MultiSampleMetadataEditorState() = default;

bool MultiSampleMetadataEditorState::isIdle() const { return queue_->isIdle(); }

void MultiSampleMetadataEditorState::appear()
{
    QPointer<MultiSampleMetadataEditorState> self(this);
    MetadataStore* store = store_;
    queue_->enqueue([self, store] { return loadAllTags(self, store); });
}

QCoro::Task<> MultiSampleMetadataEditorState::loadAllTags(QPointer<MultiSampleMetadataEditorState> self,
                                                          MetadataStore* store)
{
    // The editor can go away before the job starts or while it waits, hence one test here and
    // another after the await.
    if (!self)
        co_return;
    QCoro::Task<QList<QString>> reading = MetadataEdits::allTags(store);
    QList<QString> tags = co_await reading;
    if (!self)
        co_return;
    self->allTags_ = std::move(tags);
    emit self->changed();
}

// Intersects the tag sets: samples with {a, b} and {b, c} give {b}. The loop stops once the set is
// empty, since an intersection cannot grow again. Sorting gives a stable order, which a hash set
// does not have.
QList<QString> MultiSampleMetadataEditorState::commonTags() const
{
    if (samples_.isEmpty())
        return {};
    QList<QString> firstTags = tagsOf(samples_.first());
    QSet<QString> common(firstTags.cbegin(), firstTags.cend());
    for (qsizetype i = 1; i < samples_.size() && !common.isEmpty(); ++i) {
        const QList<QString> tags = tagsOf(samples_[i]);
        common.intersect(QSet<QString>(tags.cbegin(), tags.cend()));
    }
    return sortedInCodePointOrder(common.values());
}

// The union of all tags less the common ones: {a, b} and {b, c} give {a, c}. A single sample
// therefore has no partial tags.
QList<QString> MultiSampleMetadataEditorState::partialTags() const
{
    QSet<QString> all;
    for (const SamplePtr& sample : samples_) {
        for (const QString& tag : tagsOf(sample))
            all.insert(tag);
    }
    for (const QString& tag : commonTags())
        all.remove(tag);
    return sortedInCodePointOrder(all.values());
}

QString MultiSampleMetadataEditorState::countText() const
{
    return QString::number(samples_.size()) + QStringLiteral(" samples selected");
}

void MultiSampleMetadataEditorState::setNewTag(const QString& text)
{
    if (newTag_ == text)
        return;
    newTag_ = text;
    // filteredSuggestions() reads `newTag_`, so the new text must be stored first.
    showTagSuggestions_ = TagSuggestions::shouldShow(newTag_, filteredSuggestions());
    emit changed();
}

bool MultiSampleMetadataEditorState::canAddTag() const { return TagSuggestions::canAdd(newTag_); }

QList<QString> MultiSampleMetadataEditorState::filteredSuggestions() const
{
    return TagSuggestions::filtered(newTag_, allTags_, commonTags());
}

void MultiSampleMetadataEditorState::addTagToAll()
{
    // Copied before the field is cleared. Blank text ends here and stays in the field.
    const QString tag = trimHorizontalSpace(newTag_);
    if (tag.isEmpty())
        return;
    // The field empties before any sample is written, however fast the store answers.
    newTag_.clear();
    showTagSuggestions_ = false;
    emit changed();
    addTagToAllSamples(tag);
}

void MultiSampleMetadataEditorState::chooseSuggestion(const QString& tag)
{
    // If the field already holds this very tag, setNewTag() returns early and the addition still
    // goes ahead.
    setNewTag(tag);
    addTagToAll();
}

void MultiSampleMetadataEditorState::addTagToAllSamples(const QString& tag)
{
    QPointer<MultiSampleMetadataEditorState> self(this);
    MetadataStore* store = store_;
    QList<SamplePtr> samples = samples_;
    queue_->enqueue([self, store, samples, tag] { return addToAll(self, store, samples, tag); });
}

void MultiSampleMetadataEditorState::removeTagFromAllSamples(const QString& tag)
{
    MetadataStore* store = store_;
    QList<SamplePtr> samples = samples_;
    // The result is not needed here, so unlike an addition this job holds no pointer to the
    // editor.
    queue_->enqueue([store, samples, tag] { return MetadataEdits::removeTag(store, samples, tag); });
}

QCoro::Task<> MultiSampleMetadataEditorState::addToAll(QPointer<MultiSampleMetadataEditorState> self,
                                                       MetadataStore* store, QList<SamplePtr> samples, QString tag)
{
    // The addition does not depend on the editor still being there when the job runs; only the
    // returned list of known tags is dropped if it is gone.
    QCoro::Task<QList<QString>> adding = MetadataEdits::addTag(store, std::move(samples), std::move(tag));
    QList<QString> tags = co_await adding;
    if (self) {
        self->allTags_ = std::move(tags);
        emit self->changed();
    }
}
