#include "views/inspector/metadata/MultiSampleMetadataEditorState.h"

#include "model/metadata/MetadataStore.h"
#include "platform/NotificationCenter.h"
#include "views/inspector/metadata/EditQueue.h"
#include "views/inspector/metadata/MetadataStoreExecutor.h"
#include "views/inspector/metadata/TagSuggestions.h"

#include <QSet>

#include <qcoro/qcorofuture.h>

namespace {

QList<QString> tagsOf(const SamplePtr& sample)
{
    return sample->metadata() ? sample->metadata()->tags : QList<QString>();
}

} // namespace

MultiSampleMetadataEditorState::MultiSampleMetadataEditorState(QList<SamplePtr> samples, MetadataStore* store,
                                                               QObject* parent)
    : QObject(parent)
    , store_(store ? store : &MetadataStore::shared())
    , queue_(EditQueue::create())
    , samples_(std::move(samples))
{
    for (const SamplePtr& sample : std::as_const(samples_))
        connect(sample->notifier(), &SampleNotifier::metadataChanged, this, &MultiSampleMetadataEditorState::changed);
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
    if (!self)
        co_return;
    QFuture<QList<QString>> reading = onMetadataStore([store] { return store->allTags(); });
    QList<QString> tags = co_await reading;
    if (!self)
        co_return;
    self->allTags_ = std::move(tags);
    emit self->changed();
}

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
    queue_->enqueue([store, samples, tag] { return removeFromAll(store, samples, tag); });
}

QCoro::Task<> MultiSampleMetadataEditorState::addToAll(QPointer<MultiSampleMetadataEditorState> self,
                                                       MetadataStore* store, QList<SamplePtr> samples, QString tag)
{
    for (const SamplePtr& sample : samples) {
        const QString path = sample->url();
        QFuture<SampleMetadata> writing = onMetadataStore([store, path, tag] {
            return store->modifyMetadata(path, [&tag](SampleMetadata& record) { record.addTag(tag); });
        });
        SampleMetadata stored = co_await writing;
        sample->setMetadata(stored);
    }
    QFuture<QList<QString>> reading = onMetadataStore([store] { return store->allTags(); });
    QList<QString> tags = co_await reading;
    if (self) {
        self->allTags_ = std::move(tags);
        emit self->changed();
    }
    NotificationCenter::shared().postMetadataDidChange();
}

QCoro::Task<> MultiSampleMetadataEditorState::removeFromAll(MetadataStore* store, QList<SamplePtr> samples,
                                                            QString tag)
{
    const QString removed = tag.toLower();
    for (const SamplePtr& sample : samples) {
        const QString path = sample->url();
        QFuture<SampleMetadata> writing = onMetadataStore([store, path, removed] {
            return store->modifyMetadata(path, [&removed](SampleMetadata& record) {
                record.tags.removeAll(removed);
                record.modifiedDate = QDateTime::currentDateTimeUtc();
            });
        });
        SampleMetadata stored = co_await writing;
        sample->setMetadata(stored);
    }
    NotificationCenter::shared().postMetadataDidChange();
}
