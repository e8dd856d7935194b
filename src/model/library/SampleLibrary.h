#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/FolderCounts.h"
#include "model/library/LibraryChanges.h"
#include "model/library/Sample.h"
#include "model/library/SamplePathIndex.h"
#include "model/library/TreeChangeSink.h"
#include "model/rules/CollectionType.h"
#include "model/validation/LibraryValidation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class SampleLibrary;
using SampleLibraryPtr = std::shared_ptr<SampleLibrary>;

// One library folder the user added: a sample library or a collection with a type. Main thread
// only; identity is the id, fixed at creation.
class SampleLibrary : public QObject {
    Q_OBJECT

public:
    // The way to make one: shared, and torn down on the main thread. Without a name the
    // folder's own name is used.
    static SampleLibraryPtr create(const QString& url, const std::optional<QString>& name,
                                   const CollectionType& collectionType);

    SampleLibrary(const QString& url, const std::optional<QString>& name,
                  const CollectionType& collectionType);
    ~SampleLibrary() override;

    // The one of `libraries` the sample belongs to, by the library folder it names; none.
    static SampleLibraryPtr of(const Sample& sample, const QList<SampleLibraryPtr>& libraries);

    const QUuid& id() const { return id_; }

    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QString& url() const { return url_; }
    void setUrl(const QString& url);
    const QList<SamplePtr>& samples() const { return samples_; }
    void setSamples(const QList<SamplePtr>& samples);
    // Delivers the changes gathered for `changed` now instead of at the next turn of the event
    // loop, for a reader that must see every change made so far.
    void flushChanges();
    // Counts the changes to the samples of its list as they are made, batched or not: what was
    // read from them at one count (and one samplesRevision) still holds while the count is the
    // same.
    quint64 changeRevision() const { return changeRevision_; }
    // Counts the sample lists it was given that differ from the one it held.
    quint64 samplesRevision() const { return samplesRevision_; }
    const QList<FileSystemItemPtr>& rootItems() const { return rootItems_; }
    void setRootItems(const QList<FileSystemItemPtr>& rootItems);
    // Both lists at once, as setSamples then setRootItems, with the counts made ahead over them
    // (FolderCounts::countedAhead): kept when the library now holds exactly those lists, so
    // that their first listing counts nothing.
    void setCountedTree(const QList<FileSystemItemPtr>& rootItems, const QList<SamplePtr>& samples,
                        FolderCounts counts);
    // Counts every assignment of the sample list or the tree, changed or not: work that lists
    // the disk in the background compares it to learn whether the tree moved on meanwhile.
    quint64 treeRevision() const { return treeRevision_; }
    // Where the nodes of its tree tell it of their changes (FileSystemItem::treeSink). A tree
    // made on a worker for this library joins it node by node as it is made, and its hand-over
    // then walks only the top level.
    const std::shared_ptr<TreeChangeSink>& treeSink() const { return treeSink_; }
    // The badge counts of its samples and its folders, kept up to date as they change.
    FolderCounts& counts() { return counts_; }
    // Its samples whose path is in the set, in its order; the first of two at one path. Found
    // through an index by path, made when first asked after a change.
    QList<SamplePtr> samplesWithPaths(const QSet<QString>& paths)
    {
        return pathIndex_.samplesWithPaths(samples_, samplesRevision_, paths);
    }
    // The sample at the path, the first should two share it; none if no sample is there.
    SamplePtr sampleAt(const QString& path) { return pathIndex_.sampleAt(samples_, samplesRevision_, path); }
    // Makes the index by path now if it is out of date, so that a later lookup finds it ready.
    void preparePathIndex() { pathIndex_.prepare(samples_, samplesRevision_); }
    bool isScanning() const { return isScanning_; }
    void setIsScanning(bool isScanning);
    double scanProgress() const { return scanProgress_; }
    void setScanProgress(double scanProgress);
    const QString& scanPhase() const { return scanPhase_; }
    void setScanPhase(const QString& scanPhase);
    const std::optional<LibraryValidation>& structureValidation() const { return structureValidation_; }
    // Every assignment notifies: the record has no equality.
    void setStructureValidation(const std::optional<LibraryValidation>& validation);
    const CollectionType& collectionType() const { return collectionType_; }
    void setCollectionType(const CollectionType& collectionType);
    bool isMasterLibrary() const { return isMasterLibrary_; }
    void setIsMasterLibrary(bool isMasterLibrary);
    const std::optional<QString>& customColorOverride() const { return customColorOverride_; }
    void setCustomColorOverride(const std::optional<QString>& color);

    // Computed on every read; ignored samples are skipped, unanalysed ones count nowhere.
    int validCount() const;
    int needsConversionCount() const;
    int invalidCount() const;
    // "Project 07", "Octatrack SD Card", "Scanning..." before the first validation.
    QString structureDescription() const;

    bool operator==(const SampleLibrary& other) const { return id_ == other.id_; }

signals:
    void nameChanged();
    void urlChanged();
    void samplesChanged();
    // What changed in its samples and its tree, gathered over a turn of the event loop and told
    // once: views over many samples read the rows, views of a few samples look for their ids.
    // A new sample list is preceded by the changes not yet told, against the list it replaces.
    void changed(const LibraryChanges& changes);
    void rootItemsChanged();
    // A folder of its tree, at any depth, got other children (a move, a drop or a rescan inside
    // it). A view of the whole tree hears every folder here at once.
    void folderChildrenChanged(const QString& folderID);
    void isScanningChanged();
    void scanProgressChanged();
    void scanPhaseChanged();
    void structureValidationChanged();
    void collectionTypeChanged();
    void isMasterLibraryChanged();
    void customColorOverrideChanged();

private:
    std::shared_ptr<TreeChangeSink> makeTreeSink();
    void sampleDidChange(Sample* sample, LibraryChanges::Fields fields);
    void nodeDidChange(const FileSystemItem& node);
    void queueDelivery();
    // The sample's row in the list, -1 when it is not in it.
    int rowOf(const Sample* sample);
    const QHash<const Sample*, int>& indexRows();

    const QUuid id_ = QUuid::createUuid();
    QString name_;
    QString url_;
    QList<SamplePtr> samples_;
    QList<FileSystemItemPtr> rootItems_;
    quint64 treeRevision_ = 0;
    quint64 samplesRevision_ = 0;
    std::shared_ptr<TreeChangeSink> treeSink_;
    FolderCounts counts_;
    SamplePathIndex pathIndex_;
    bool isScanning_ = false;
    double scanProgress_ = 0;
    QString scanPhase_;
    std::optional<LibraryValidation> structureValidation_;
    CollectionType collectionType_ = BuiltInModule(BuiltInModule::generic);
    bool isMasterLibrary_ = false;
    std::optional<QString> customColorOverride_;
    // Made on the first change after a new sample list that is not found near the row after the
    // last: most lists are read, never changed, and a library's cached results are published in
    // its order.
    QHash<const Sample*, int> rowOfSample_;
    bool rowsIndexed_ = false;
    int nextRow_ = 0;
    struct PendingChange {
        int row;
        LibraryChanges::Fields fields;
    };
    QList<PendingChange> pendingSamples_;
    QList<QString> pendingNodes_;
    bool deliveryQueued_ = false;
    quint64 changeRevision_ = 0;
};

inline size_t qHash(const SampleLibrary& library, size_t seed = 0)
{
    return qHash(library.id(), seed);
}
