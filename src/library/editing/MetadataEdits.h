#pragma once

#include "model/library/Sample.h"
#include "model/library/SampleMetadata.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class MetadataStore;

// The metadata editors' reads and writes of the store, each run on the store's own executor
// (one thread, in the order asked for) and awaited on the main thread. A write carries its
// samples along: each takes the record as stored (an entry the store dropped leaves an empty
// record, not none), and then every view is told that metadata changed. The samples are model
// state, so a write finishes on them even when the editor that asked for it has gone.
namespace MetadataEdits {

struct Loaded {
    std::optional<SampleMetadata> record;
    QList<QString> allTags;
};
QCoro::Task<Loaded> load(MetadataStore* store, QString path);
QCoro::Task<QList<QString>> allTags(MetadataStore* store);

// `change` edits the record as stored under `path`, which the sample then takes. Returns every
// tag in the store afterwards.
QCoro::Task<QList<QString>> save(MetadataStore* store, SamplePtr sample, QString path,
                                 std::function<void(SampleMetadata&)> change);
// Returns every tag in the store afterwards.
QCoro::Task<QList<QString>> addTag(MetadataStore* store, QList<SamplePtr> samples, QString tag);
QCoro::Task<> removeTag(MetadataStore* store, QList<SamplePtr> samples, QString tag);

} // namespace MetadataEdits
