/*
 * Edits a working copy of one sample's metadata and passes loads and saves through one queue.
 * Setters change the copy and emit changed; some save at once, while source, tempo and notes wait
 * for a separate trigger. A save takes a snapshot of the copy and the target, so later edits or
 * another sample cannot alter it. loaded_ gates all edits and saves, and generation_ tells a
 * current load from an outdated one. Queued work reaches the editor only through a QPointer, since
 * it may outlive it.
 */
#include "views/inspector/metadata/MetadataEditorState.h"

#include "library/editing/MetadataEditQueue.h"
#include "library/editing/MetadataEdits.h"
#include "model/metadata/MetadataStore.h"
#include "views/inspector/metadata/TagSuggestions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The fields this editor owns. The derivation links belong to whoever recorded them (copies,
// new samples from a region) and are taken from the store's record as it is at the save.
void copyEditedFields(const SampleMetadata& from, SampleMetadata& to)
{
    to.tags = from.tags;
    to.source = from.source;
    to.notes = from.notes;
    to.rating = from.rating;
    to.bpm = from.bpm;
    to.musicalKey = from.musicalKey;
    to.modifiedDate = from.modifiedDate;
}

// Empty text and no value are stored alike, so clearing a field that never had a value compares as
// unchanged and does not touch the record.
std::optional<QString> textOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

const QList<QString>& musicalKeys()
{
    // Both spellings of a pitch, such as C# and Db, are listed because keyChoices() looks for the
    // stored text exactly.
    static const QList<QString> keys{
        "C",   "C#",  "Db",  "D",  "D#",  "Eb",  "E",  "F",   "F#",  "Gb",  "G",   "G#",
        "Ab",  "A",   "A#",  "Bb", "B",   "Cm",  "C#m", "Dbm", "Dm",  "D#m", "Ebm", "Em",
        "Fm",  "F#m", "Gbm", "Gm", "G#m", "Abm", "Am",  "A#m", "Bbm", "Bm",
    };
    return keys;
}

} // namespace

// Nothing is read here. Edits stay refused until appear() or setSample() has started a load and
// that load has finished.
MetadataEditorState::MetadataEditorState(SamplePtr sample, MetadataStore* store, QObject* parent)
    : QObject(parent)
    , store_(store ? store : &MetadataStore::shared())
    , sections_(new MetadataSections(this))
    , queue_(MetadataEditQueue::create())
    , sample_(std::move(sample))
{
    connect(sections_, &MetadataSections::changed, this, &MetadataEditorState::changed);
}

MetadataEditorState::~MetadataEditorState()
{
    // Notes typed and not yet saved are the user's; the queue finishes the write without us
    // (it may do so at once, so it must not call back into this half-destroyed editor).
    if (loaded_ && notesDirty_)
        requestSave(Detached::yes);
}

bool MetadataEditorState::isIdle() const { return queue_->isIdle(); }

void MetadataEditorState::setSample(SamplePtr sample)
{
    // The same id leaves the working copy and any unsaved typing in place, with no reload.
    if (sample_ && sample && sample_->id() == sample->id())
        return;
    // Has to precede startLoad(), which clears both the loaded target and the working copy that
    // the save is taken from.
    if (loaded_ && notesDirty_)
        requestSave();
    sample_ = std::move(sample);
    startLoad();
}

void MetadataEditorState::appear()
{
    // The save is queued ahead of the load, so the reload reads the record after these notes were
    // written.
    if (loaded_ && notesDirty_)
        requestSave();
    startLoad();
}

void MetadataEditorState::startLoad()
{
    // Each load takes a new number. Switching from one sample to another and back gives three
    // numbers, and only the third load may fill the editor.
    const quint64 generation = ++generation_;
    loaded_.reset();
    notesDirty_ = false;
    // Typed for the sample shown before: not to be added to this one.
    tagAwaitingRecord_.reset();
    metadata_ = SampleMetadata();
    emit recordReplaced();
    emit changed();
    if (!sample_)
        return;
    Target target{sample_, sample_->url()};
    QPointer<MetadataEditorState> self(this);
    MetadataStore* store = store_;
    // The store pointer is copied out because the operation may run after the editor is gone, when
    // its members can no longer be read.
    queue_->enqueue([self, store, generation, target] { return load(self, store, generation, target); });
}

QCoro::Task<> MetadataEditorState::load(QPointer<MetadataEditorState> self, MetadataStore* store,
                                        quint64 generation, Target target)
{
    // A load still waiting when its editor went, or another load took over, reads nothing.
    if (!self || self->generation_ != generation)
        co_return;
    QCoro::Task<MetadataEdits::Loaded> reading = MetadataEdits::load(store, target.path);
    MetadataEdits::Loaded loaded = co_await reading;
    // Checked again because the editor may have been destroyed or moved to another sample during
    // the wait.
    if (!self || self->generation_ != generation)
        co_return;
    self->metadata_ = loaded.record.value_or(SampleMetadata());
    self->allTags_ = std::move(loaded.allTags);
    // Must be set before the waiting tag is handled below: addNewTag() would otherwise just park
    // it again.
    self->loaded_ = std::move(target);
    self->notesDirty_ = false;
    emit self->recordReplaced();
    if (const std::optional<QString> typed = std::exchange(self->tagAwaitingRecord_, std::nullopt)) {
        // Added now; the field keeps whatever was typed after it.
        const QString kept = std::exchange(self->newTag_, *typed);
        self->addNewTag();
        if (kept != *typed)
            self->setNewTag(kept);
        co_return;
    }
    emit self->changed();
}

void MetadataEditorState::requestSave(Detached detached)
{
    if (!loaded_)
        return;
    // Every save carries the whole working copy, notes included, so one caused by a rating also
    // settles typed notes.
    notesDirty_ = false;
    QPointer<MetadataEditorState> self(detached == Detached::yes ? nullptr : this);
    MetadataStore* store = store_;
    Target target = *loaded_;
    // A move keeps the sample and carries its record in the store to the new path: the saves
    // that follow go there too.
    target.path = target.sample->url();
    // Copied now, so edits made while the save waits in the queue do not slip into it.
    SampleMetadata record = metadata_;
    queue_->enqueue([self, store, target, record] { return save(self, store, target, record); });
}

QCoro::Task<> MetadataEditorState::save(QPointer<MetadataEditorState> self, MetadataStore* store, Target target,
                                        SampleMetadata record)
{
    // The callback applies the edited fields to the record it is handed instead of replacing that
    // record, which leaves its other fields as they are.
    QCoro::Task<QList<QString>> writing =
        MetadataEdits::save(store, target.sample, target.path,
                            [record](SampleMetadata& current) { copyEditedFields(record, current); });
    QList<QString> tags = co_await writing;
    // No generation check is needed: only the tag list is updated, not the working copy of
    // whichever sample is shown now.
    if (self) {
        self->allTags_ = std::move(tags);
        emit self->changed();
    }
}

void MetadataEditorState::touch() { metadata_.modifiedDate = QDateTime::currentDateTimeUtc(); }

void MetadataEditorState::setNewTag(const QString& text)
{
    if (newTag_ == text)
        return;
    newTag_ = text;
    // Computed after newTag_ is assigned, because filteredSuggestions() reads it.
    showTagSuggestions_ = TagSuggestions::shouldShow(newTag_, filteredSuggestions());
    emit changed();
}

bool MetadataEditorState::canAddTag() const { return TagSuggestions::canAdd(newTag_); }

QList<QString> MetadataEditorState::filteredSuggestions() const
{
    return TagSuggestions::filtered(newTag_, allTags_, metadata_.tags);
}

void MetadataEditorState::addNewTag()
{
    if (!canAddTag())
        return;
    if (!loaded_) {
        // One slot only: a second tag committed before the load ends replaces the first. The text
        // stays in the field meanwhile.
        tagAwaitingRecord_ = newTag_;
        return;
    }
    metadata_.addTag(trimHorizontalSpace(newTag_));
    newTag_.clear();
    showTagSuggestions_ = false;
    requestSave();
    emit changed();
}

void MetadataEditorState::removeTag(const QString& tag)
{
    if (!loaded_)
        return;
    // The argument is lowercased, so "Kick" removes the tag "kick".
    metadata_.tags.removeAll(tag.toLower());
    touch();
    requestSave();
    emit changed();
}

void MetadataEditorState::chooseSuggestion(const QString& tag)
{
    setNewTag(tag);
    addNewTag();
}

int MetadataEditorState::rating() const { return int(metadata_.rating.value_or(0)); }

void MetadataEditorState::setRating(int rating)
{
    if (!loaded_)
        return;
    // For example, 7 becomes 5, -2 becomes 1 and 0 becomes no rating.
    const std::optional<qint64> value = rating == 0 ? std::nullopt : std::optional<qint64>(std::clamp(rating, 1, 5));
    if (value == metadata_.rating)
        return;
    metadata_.rating = value;
    touch();
    requestSave();
    emit changed();
}

QString MetadataEditorState::sourceText() const { return metadata_.source.value_or(QString()); }

void MetadataEditorState::editSource(const QString& text)
{
    if (!loaded_ || textOrNone(text) == metadata_.source)
        return;
    // Not saved here, but the next save of any field takes it along.
    metadata_.source = textOrNone(text);
    touch();
    emit changed();
}

void MetadataEditorState::submitSource() { requestSave(); }

QString MetadataEditorState::keyChoice() const { return metadata_.musicalKey.value_or(noKeyChoice); }

QList<QString> MetadataEditorState::keyChoices() const
{
    QList<QString> choices{noKeyChoice};
    choices.append(musicalKeys());
    // A key written by hand elsewhere stays visible rather than being shown as no key.
    if (metadata_.musicalKey && !musicalKeys().contains(*metadata_.musicalKey))
        choices.append(*metadata_.musicalKey);
    return choices;
}

void MetadataEditorState::chooseKey(const QString& choice)
{
    if (!loaded_)
        return;
    const std::optional<QString> value = choice == noKeyChoice ? std::nullopt : std::optional<QString>(choice);
    if (value == metadata_.musicalKey)
        return;
    metadata_.musicalKey = value;
    touch();
    requestSave();
    emit changed();
}

QString MetadataEditorState::bpmText(const QLocale& locale) const
{
    if (!metadata_.bpm)
        return {};
    // The shortest form that reads back as the same number: 120.0 shows as "120", and 128.5 as
    // "128,5" in a German locale. Committing untouched text therefore changes nothing.
    return locale.toString(*metadata_.bpm, 'f', QLocale::FloatingPointShortest);
}

void MetadataEditorState::commitBpmText(const QString& text, const QLocale& locale)
{
    if (!loaded_)
        return;
    std::optional<double> value;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        bool ok = false;
        const double number = locale.toDouble(trimmed, &ok);
        // The finite check also refuses infinity and not-a-number, should the parser accept them.
        if (!ok || !std::isfinite(number)) {
            emit changed(); // the field shows the tempo it had
            return;
        }
        // "0" or "-5" leaves the value unset, which clears the tempo just as empty text does.
        if (number > 0)
            value = number;
    }
    if (value == metadata_.bpm)
        return;
    metadata_.bpm = value;
    touch();
    emit changed();
}

void MetadataEditorState::submitBpm(const QString& text, const QLocale& locale)
{
    commitBpmText(text, locale);
    // Saves even when the commit changed nothing, since an earlier commit may have altered only
    // the working copy.
    requestSave();
}

QString MetadataEditorState::notesText() const { return metadata_.notes.value_or(QString()); }

void MetadataEditorState::editNotes(const QString& text)
{
    if (!loaded_ || textOrNone(text) == metadata_.notes)
        return;
    metadata_.notes = textOrNone(text);
    // Marks notes that setSample(), appear() and the destructor must still save if focus never
    // leaves the field first.
    notesDirty_ = true;
    touch();
    emit changed();
}

void MetadataEditorState::notesFocusLost() { requestSave(); }
