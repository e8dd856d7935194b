#include "views/common/SampleWatch.h"

#include <QObject>

#include <algorithm>

void SampleWatch::watch(const SampleLibraryPtr& library, const QList<SamplePtr>& samples, Fields fields,
                        QObject* context, const std::function<void(const Heard&)>& heard)
{
    clear();
    if (!library)
        return;
    samples_ = samples;
    samples_.removeAll(nullptr);
    for (const SamplePtr& sample : std::as_const(samples_))
        paths_.append(sample->url());
    fields_ = fields;
    heard_ = heard;
    SampleLibrary* const watched = library.get();
    connections_ << QObject::connect(watched, &SampleLibrary::changed, context,
                                     [this](const LibraryChanges& changes) { batchArrived(changes); })
                 << QObject::connect(watched, &SampleLibrary::samplesChanged, context,
                                     [this, watched] { listReplaced(*watched); });
}

void SampleWatch::clear()
{
    // Disconnecting is safe while it is being delivered; deleting its receiver is not.
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
    samples_.clear();
    paths_.clear();
    placeByID_.clear();
    heard_ = nullptr;
}

void SampleWatch::tell(const Heard& heard) const
{
    // A copy: the view may follow other samples from inside.
    const std::function<void(const Heard&)> heardBy = heard_;
    heardBy(heard);
}

qsizetype SampleWatch::placeOf(const QUuid& id, qsizetype batchSize)
{
    // A selection of a whole library told of every sample would compare billions of ids.
    constexpr qsizetype comparedAtMost = 1 << 14;
    if (placeByID_.isEmpty() && samples_.size() * batchSize > comparedAtMost) {
        placeByID_.reserve(samples_.size());
        for (qsizetype at = 0; at < samples_.size(); ++at)
            placeByID_.insert(samples_[at]->id(), at);
    }
    if (!placeByID_.isEmpty())
        return placeByID_.value(id, -1);
    const auto followed = std::find_if(samples_.cbegin(), samples_.cend(),
                                       [&](const SamplePtr& sample) { return sample->id() == id; });
    return followed == samples_.cend() ? -1 : followed - samples_.cbegin();
}

void SampleWatch::batchArrived(const LibraryChanges& changes)
{
    if (samples_.isEmpty() || !(changes.sampleFields() & fields_))
        return;
    Heard heard;
    for (const LibraryChanges::SampleChange& change : changes.samples) {
        Fields watched = change.fields & fields_;
        if (!watched)
            continue;
        const qsizetype at = placeOf(change.id, changes.samples.size());
        if (at < 0)
            continue;
        const SamplePtr& followed = samples_[at];
        // A move a new list already told is not told twice.
        QString& path = paths_[at];
        if (path == followed->url())
            watched &= ~Fields(LibraryChanges::Field::location);
        path = followed->url();
        if (!watched)
            continue;
        heard.changed.append(change.id);
        heard.fields |= watched;
    }
    if (!heard.changed.isEmpty())
        tell(heard);
}

void SampleWatch::listReplaced(SampleLibrary& library)
{
    // By path, as the list holds it: a folder read again lists new records for files still there,
    // and a view keeps showing its own. A move can reach the new list before its batch, which
    // may not come at all once its rows are gone: it is told here.
    Heard heard;
    for (qsizetype at = samples_.size() - 1; at >= 0; --at) {
        const QString url = samples_[at]->url();
        const QUuid id = samples_[at]->id();
        if (!library.sampleAt(url)) {
            heard.removed.prepend(id);
            samples_.removeAt(at);
            paths_.removeAt(at);
            placeByID_.clear();
        } else if (paths_[at] != url) {
            paths_[at] = url;
            if (fields_ & LibraryChanges::Field::location) {
                heard.changed.prepend(id);
                heard.fields |= LibraryChanges::Field::location;
            }
        }
    }
    if (!heard.removed.isEmpty() || !heard.changed.isEmpty())
        tell(heard);
}
