#include "model/library/SampleLibrary.h"


#include "platform/BackgroundPool.h"
#include "platform/MainThreadShared.h"
#include "platform/Observable.h"
#include "platform/PathNames.h"
#include "platform/Printf.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

bool sameNodes(const QList<FileSystemItemPtr>& a, const QList<FileSystemItemPtr>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const FileSystemItemPtr& x, const FileSystemItemPtr& y) { return x == y; });
}

} // namespace

SampleLibraryPtr SampleLibrary::create(const QString& url, const std::optional<QString>& name,
                                       const CollectionType& collectionType)
{
    return makeMainThreadShared<SampleLibrary>(url, name, collectionType);
}

SampleLibraryPtr SampleLibrary::of(const Sample& sample, const QList<SampleLibraryPtr>& libraries)
{
    const std::optional<QString> folder = sample.libraryURL();
    if (!folder)
        return nullptr;
    const auto found = std::find_if(libraries.cbegin(), libraries.cend(),
                                    [&](const SampleLibraryPtr& library) { return library->url() == *folder; });
    return found == libraries.cend() ? nullptr : *found;
}

SampleLibrary::SampleLibrary(const QString& url, const std::optional<QString>& name,
                             const CollectionType& collectionType)
    : url_(url), treeSink_(makeTreeSink()), pathIndex_(*treeSink_)
{
    if (name) {
        name_ = *name;
    } else {
        const QString last = PathNames::fileName(url).toString();
        name_ = last.isEmpty() ? url : last;
    }
    setCollectionType(collectionType);
}

std::shared_ptr<TreeChangeSink> SampleLibrary::makeTreeSink()
{
    return std::make_shared<TreeChangeSink>(
        [this](const FileSystemItem& folder, bool childrenChanged) {
            // Children of the same ids may still be new nodes holding other samples.
            counts_.childrenChanged(folder);
            if (childrenChanged) {
                nodeDidChange(folder);
                emit folderChildrenChanged(folder.id());
            }
        },
        [this](const FileSystemItem& node, bool sampleChanged) {
            // Rare (a node's sample replaced): where the node sits is not known, so count again.
            counts_.forgetFolders();
            if (sampleChanged)
                nodeDidChange(node);
        },
        [this](Sample& sample, LibraryChanges::Fields fields) { sampleDidChange(&sample, fields); },
        [this](qsizetype count) { counts_.manyChanges(count); });
}

SampleLibrary::~SampleLibrary()
{
    // Nodes of its tree may outlive it (held by a view, or let go of on a worker).
    treeSink_->detach();
}

void SampleLibrary::setName(const QString& name)
{
    setObservable(this, name_, name, &SampleLibrary::nameChanged);
}

void SampleLibrary::setUrl(const QString& url)
{
    setObservable(this, url_, url, &SampleLibrary::urlChanged);
}

void SampleLibrary::setSamples(const QList<SamplePtr>& samples)
{
    ++treeRevision_;
    // The tree's counts stand: they count the tree's nodes, whatever the list holds.
    counts_.forgetSamples();
    if (sameSamples(samples_, samples))
        return;
    // Changes gathered on the list that goes are told against it first: a view that follows a
    // few samples hears of their fields only in batches, and a new list holding the same
    // records would leave it showing values they no longer have.
    if (!pendingSamples_.isEmpty())
        flushChanges();
    QList<SamplePtr> previous = std::exchange(samples_, samples);
    counts_.expectSamples(samples_.size());
    ++samplesRevision_;
    pathIndex_.listReplaced(previous, samplesRevision_ - 1, samples_, samplesRevision_);
    rowOfSample_.clear();
    rowsIndexed_ = false;
    nextRow_ = 0;
    pendingSamples_.clear();
    emit samplesChanged();
    // Held here alone, the old list takes every sample's count down as it is freed, most of a
    // millisecond at 100,000 samples: a worker does that. Samples are safe to destroy there.
    constexpr qsizetype releasedElsewhereFrom = 4096;
    if (previous.size() >= releasedElsewhereFrom && previous.isDetached())
        releaseInBackground(std::move(previous));
}

void SampleLibrary::sampleDidChange(Sample* sample, LibraryChanges::Fields fields)
{
    if (samples_.isEmpty()) {
        // Any sample: its tree may hold samples its list does not.
        counts_.sampleChanged(*sample, -1);
        return;
    }
    const int row = rowOf(sample);
    const bool listed = row >= 0;
    // A sample listed twice has one row here: its other one cannot be kept counted.
    const bool rowsUnique = !listed || !counts_.countsListRows() || indexRows().size() == samples_.size();
    if (!rowsUnique)
        counts_.forgetSamples();
    counts_.sampleChanged(*sample, rowsUnique ? row : -1);
    if (!listed)
        return;
    ++changeRevision_;
    nextRow_ = row + 1;
    // A sample's setters run one after another: one entry for them all.
    if (!pendingSamples_.isEmpty() && pendingSamples_.constLast().row == row)
        pendingSamples_.last().fields |= fields;
    else
        pendingSamples_.append({row, fields});
    queueDelivery();
}

void SampleLibrary::nodeDidChange(const FileSystemItem& node)
{
    if (pendingNodes_.isEmpty() || pendingNodes_.constLast() != node.id())
        pendingNodes_.append(node.id());
    queueDelivery();
}

void SampleLibrary::queueDelivery()
{
    if (deliveryQueued_)
        return;
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(this, &SampleLibrary::flushChanges, Qt::QueuedConnection);
}

int SampleLibrary::rowOf(const Sample* sample)
{
    // A few rows past the last one found: a batch in the list's order skips only the samples
    // it left unchanged.
    constexpr int lookAhead = 16;
    // A sample's setters run one after another: the row just found, again.
    if (nextRow_ > 0 && nextRow_ <= samples_.size() && samples_.at(nextRow_ - 1).get() == sample)
        return nextRow_ - 1;
    const int last = int(std::min<qsizetype>(samples_.size(), qsizetype(nextRow_) + lookAhead));
    // Read through at(): the non-const [] would copy a list still shared with the scan that
    // made it, every sample's count touched once more.
    for (int row = nextRow_; row < last; ++row)
        if (samples_.at(row).get() == sample)
            return row;
    return indexRows().value(sample, -1);
}

const QHash<const Sample*, int>& SampleLibrary::indexRows()
{
    if (!rowsIndexed_) {
        rowOfSample_.reserve(samples_.size());
        for (int row = 0; row < samples_.size(); ++row)
            rowOfSample_.insert(samples_.at(row).get(), row);
        rowsIndexed_ = true;
    }
    return rowOfSample_;
}

void SampleLibrary::flushChanges()
{
    deliveryQueued_ = false;
    if (pendingSamples_.isEmpty() && pendingNodes_.isEmpty())
        return;
    QList<PendingChange> pending = std::exchange(pendingSamples_, {});
    // A library's batch of results comes in row order: no sort to pay for.
    const auto byRow = [](const PendingChange& a, const PendingChange& b) { return a.row < b.row; };
    if (!std::is_sorted(pending.begin(), pending.end(), byRow))
        std::stable_sort(pending.begin(), pending.end(), byRow);
    LibraryChanges changes;
    changes.samples.reserve(pending.size());
    for (const PendingChange& each : std::as_const(pending)) {
        if (!changes.samples.isEmpty() && changes.samples.constLast().row == each.row)
            changes.samples.last().fields |= each.fields;
        else
            changes.samples.append({each.row, samples_.at(each.row)->id(), each.fields});
    }
    QList<QString> nodes = std::exchange(pendingNodes_, {});
    nodes.removeDuplicates();
    changes.nodes.reserve(nodes.size());
    for (QString& node : nodes)
        changes.nodes.append({std::move(node), LibraryChanges::Field::treeShape});
    emit changed(changes);
}

void SampleLibrary::setCountedTree(const QList<FileSystemItemPtr>& rootItems, const QList<SamplePtr>& samples,
                                   FolderCounts counts)
{
    // The same nodes again keep what was counted of them here, and a list equal to the one held
    // is not taken: then the counts made ahead describe other storage and are let go.
    const bool newNodes = !sameNodes(rootItems_, rootItems);
    setSamples(samples);
    setRootItems(rootItems);
    if (newNodes && samples_.constData() == samples.constData())
        counts_ = std::move(counts);
}

void SampleLibrary::setRootItems(const QList<FileSystemItemPtr>& rootItems)
{
    // Nodes compare by id, so a rescan that rebuilt the same top level notifies nobody; the new
    // nodes are still kept, since they carry the new subtrees and samples.
    ++treeRevision_;
    // The same nodes again (an edit inside the tree) keep their counts: every folder below told
    // of its own change. Other nodes may hold anything.
    if (!sameNodes(rootItems_, rootItems))
        counts_.forgetFolders();
    const bool changed = !sameItems(rootItems_, rootItems);
    rootItems_ = rootItems;
    for (const FileSystemItemPtr& item : rootItems_)
        if (item)
            item->joinTree(treeSink_);
    if (changed)
        emit rootItemsChanged();
}

void SampleLibrary::setIsScanning(bool isScanning)
{
    setObservable(this, isScanning_, isScanning, &SampleLibrary::isScanningChanged);
}

void SampleLibrary::setScanProgress(double scanProgress)
{
    setObservable(this, scanProgress_, scanProgress, &SampleLibrary::scanProgressChanged);
}

void SampleLibrary::setScanPhase(const QString& scanPhase)
{
    setObservable(this, scanPhase_, scanPhase, &SampleLibrary::scanPhaseChanged);
}

void SampleLibrary::setStructureValidation(const std::optional<LibraryValidation>& validation)
{
    setObservableAlways(this, structureValidation_, validation, &SampleLibrary::structureValidationChanged);
}

void SampleLibrary::setCollectionType(const CollectionType& collectionType)
{
    setObservable(this, collectionType_, collectionType, &SampleLibrary::collectionTypeChanged);
}

void SampleLibrary::setIsMasterLibrary(bool isMasterLibrary)
{
    setObservable(this, isMasterLibrary_, isMasterLibrary, &SampleLibrary::isMasterLibraryChanged);
}

void SampleLibrary::setCustomColorOverride(const std::optional<QString>& color)
{
    setObservable(this, customColorOverride_, color, &SampleLibrary::customColorOverrideChanged);
}

int SampleLibrary::validCount() const
{
    int count = 0;
    for (const SamplePtr& sample : samples_) {
        if (!sample->isIgnored() && countsAsValid(sample->status()))
            ++count;
    }
    return count;
}

int SampleLibrary::needsConversionCount() const
{
    int count = 0;
    for (const SamplePtr& sample : samples_) {
        if (!sample->isIgnored() && sample->status() == SampleStatus::needsConversion)
            ++count;
    }
    return count;
}

int SampleLibrary::invalidCount() const
{
    // An analysed sample without a validation counts as invalid here.
    int count = 0;
    for (const SamplePtr& sample : samples_) {
        if (sample->isIgnored() || !sample->isAnalyzed())
            continue;
        const SampleStatus status = sample->status();
        if (!countsAsValid(status) && status != SampleStatus::needsConversion)
            ++count;
    }
    return count;
}

QString SampleLibrary::structureDescription() const
{
    if (!structureValidation_)
        return QStringLiteral("Scanning...");
    const LibraryStructureType& type = structureValidation_->structureType;
    switch (type.kind()) {
    case LibraryStructureType::Kind::projectFolder:
        return cformat("Project %02d", type.projectNumber());
    case LibraryStructureType::Kind::sdCardRoot:
        return collectionType_.displayName() + QStringLiteral(" SD Card");
    case LibraryStructureType::Kind::globalWavsFolder:
        return QStringLiteral("Global Wavs Folder");
    case LibraryStructureType::Kind::reelsFolder:
        return QStringLiteral("Morphagene Reels");
    case LibraryStructureType::Kind::banksFolder:
        return QStringLiteral("Squid Banks");
    case LibraryStructureType::Kind::genericFolder:
        return QStringLiteral("Sample Folder");
    }
    return {};
}
