#pragma once

#include "model/library/Sample.h"
#include "views/inspector/sample/RelationshipInfo.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class LibraryManager;
class MetadataStore;

// The relationships of one sample, as the Usage tab lists them: the file it was derived from
// and the files derived from it, each checked for existence and placed in a library. Loads
// read the store and the disk off the main thread; a load overtaken by a newer one publishes
// nothing. Main thread only.
class SampleUsageState : public QObject {
    Q_OBJECT
public:
    // `store` defaults to the shared one; without a manager no file is placed in a library.
    SampleUsageState(SamplePtr sample, LibraryManager* libraryManager, MetadataStore* store = nullptr,
                     QObject* parent = nullptr);

    const SamplePtr& sample() const { return sample_; }
    // Another sample loads at once.
    void setSample(SamplePtr sample);
    void load();

    bool isLoading() const { return isLoading_; }
    const std::optional<RelationshipInfo>& sourceInfo() const { return sourceInfo_; }
    const QList<RelationshipInfo>& derivedInfo() const { return derivedInfo_; }

signals:
    void changed();

private:
    struct Found {
        std::optional<std::pair<QString, bool>> source; // path, exists
        QList<std::pair<QString, bool>> derived;
    };
    static QCoro::Task<> run(QPointer<SampleUsageState> self, MetadataStore* store, quint64 generation, QString path);

    SamplePtr sample_;
    QPointer<LibraryManager> libraryManager_;
    MetadataStore* store_;
    quint64 generation_ = 0;
    bool isLoading_ = true;
    std::optional<RelationshipInfo> sourceInfo_;
    QList<RelationshipInfo> derivedInfo_;
};
